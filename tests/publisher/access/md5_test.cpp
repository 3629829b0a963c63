// MD5 against the RFC 1321 test suite, and at the padding boundaries where a one-block tail
// becomes two (55/56 and 63/64/65 bytes), checked against digests made by another tool.

#include <gtest/gtest.h>

#include <string>

#include "publisher/access/md5.hpp"

namespace Kestavo {
namespace {

struct Case {
    std::string input;
    const char* digest;
};

std::string Alphabet(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(Md5, MatchesTheRfc1321Suite) {
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456"
         "7890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Md5Hex(c.input), c.digest) << "input '" << c.input << "'";
}

TEST(Md5, HandlesTailsThatSpillIntoASecondBlock) {
    const Case cases[] = {
        {Alphabet(55), "0d7ae056b2f015cd7dc67494efd658f1"},
        {Alphabet(56), "31fcfb5165169eb55898e7e4cf34d19a"},
        {Alphabet(63), "1b30c0670c15e7da3c2ba7bce77ebe99"},
        {Alphabet(64), "a2eaf6295c32adc403865fd96a2f182b"},
        {Alphabet(65), "eba2cce0ca8df47e62414a736b3105a2"},
        {Alphabet(127), "f41f37f8b5a7782d5cfeafc43e3d3c1c"},
        {Alphabet(128), "3e8c1ccbd71838ef3df4b72e57fb9bf6"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Md5Hex(c.input), c.digest) << c.input.size() << " bytes";
    }
}

TEST(Md5, HashesUtf8BytesAsTheyAre) {
    EXPECT_EQ(Md5Hex("Grüße ✓"), "0b0260c4953ea310613bbabcdabc23c4");
    // A NUL byte is data, not the end of the text.
    EXPECT_EQ(Md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
}

}  // namespace
}  // namespace Kestavo
