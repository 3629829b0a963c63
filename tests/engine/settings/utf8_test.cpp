/*
 * Pins down how settings text is checked and made printable: which byte strings count as UTF-8,
 * and how other bytes are rewritten for a log line. A table of named cases feeds one parameterized
 * test of IsValidUtf8, each entry running as its own test. Two plain tests call EscapeForLog
 * directly, with and without a length limit.
 */
#include "engine/settings/utf8.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace engine {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Utf8Case. Failures then print the case name, not raw bytes.
void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << c.name;
}

class SettingsUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(SettingsUtf8Test, ClassifiesByteSequence) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

using namespace std::string_literals;

// The s suffix keeps the byte after the NUL, which a plain literal would lose. Case names become
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsUtf8Test,
    ::testing::Values(
        Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "StageLevel", true},
        Utf8Case{"EmbeddedNul", "a\0b"s, true}, Utf8Case{"TwoByte", "\xc3\xa9", true},  // é
        Utf8Case{"ThreeByte", "\xe2\x82\xac", true},                                    // €
        Utf8Case{"FourByte", "\xf0\x9f\x98\x80", true},                                 // 😀
        Utf8Case{"LastCodePoint", "\xf4\x8f\xbf\xbf", true},                            // U+10FFFF
        Utf8Case{"BeforeSurrogates", "\xed\x9f\xbf", true},                             // U+D7FF
        Utf8Case{"StrayContinuation", "\x80", false}, Utf8Case{"InvalidLead", "\xff", false},
        Utf8Case{"OverlongNul", "\xc0\x80", false},
        Utf8Case{"OverlongSlash", "\xe0\x80\xaf", false},
        Utf8Case{"OverlongFourByte", "\xf0\x8f\xbf\xbf", false},
        Utf8Case{"Surrogate", "\xed\xa0\x80", false},
        Utf8Case{"AboveLastCodePoint", "\xf4\x90\x80\x80", false},
        Utf8Case{"CutOffAtEnd", "ok\xe2\x82", false},
        Utf8Case{"MissingContinuation", "\xe2\x82x", false}, Utf8Case{"Latin1", "caf\xe9", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsEscapeForLogTest, KeepsCharactersAndEscapesEverythingElse) {
    EXPECT_EQ(EscapeForLog("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(EscapeForLog("a\nb\\c"), "a\\x0ab\\x5cc");
    EXPECT_EQ(EscapeForLog("caf\xe9"), "caf\\xe9");
}

TEST(SettingsEscapeForLogTest, CutsLongTextWithoutSplittingACharacter) {
    EXPECT_EQ(EscapeForLog("abcdef", 4), "abcd...");
    // The limit counts bytes: the euro sign would fill bytes 3 to 5, so it is dropped whole.
    EXPECT_EQ(EscapeForLog("ab\xe2\x82\xac", 4), "ab...");
    EXPECT_EQ(EscapeForLog("abcd", 4), "abcd");
}

}  // namespace
}  // namespace engine
