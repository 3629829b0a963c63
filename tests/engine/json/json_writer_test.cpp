/*
 * Holds the JSON writer to byte-for-byte agreement with nlohmann's dump, which serves as the
 * reference throughout. Strings, numbers and whole documents are each written both ways and
 * compared, first over chosen edge cases and then, for strings and numbers, over random input. The
 * random generators have fixed seeds, so a failing round comes back on every run.
 */
#include "engine/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace engine::json {
namespace {

using Ordered = nlohmann::ordered_json;

// What the stored files were written with before: nlohmann's dump, invalid UTF-8 replaced.
std::string Dumped(const Ordered& value, int indent = -1) {
    return value.dump(indent, ' ', false, Ordered::error_handler_t::replace);
}

std::string Quoted(std::string_view text) {
    std::string out;
    AppendQuoted(out, text);
    return out;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The text is a std::string so that it can contain a NUL.
struct TextCase {
    const char* name;
    std::string text;
};

class Texts : public testing::TestWithParam<TextCase> {};

TEST_P(Texts, AreQuotedAsNlohmannQuotesThem) {
    EXPECT_EQ(Quoted(GetParam().text), Dumped(Ordered(GetParam().text)));
}

// The length of 8 given for other_controls keeps the NUL before the y and also takes in the
// literal's own terminating NUL. The malformed cases check that the writer puts in as many
// replacement characters as nlohmann does, and in the same places.
INSTANTIATE_TEST_SUITE_P(
    Writer, Texts,
    testing::Values(TextCase{"empty", ""}, TextCase{"plain", "Size doesn't matter!"},
                    TextCase{"quotes_and_backslashes", "a \"b\" \\c\\ /d"},
                    TextCase{"named_escapes", "\b\f\n\r\t"},
                    TextCase{"other_controls", std::string("\x01\x1f\x7f x\0y", 8)},
                    TextCase{"utf8", "\xE5\x85\xB3\xE5\x8D\xA1 \xC3\xA9 \xF0\x9F\x90\x9C"},
                    TextCase{"lone_continuation", "a\x80z"}, TextCase{"overlong", "\xC0\xAF"},
                    TextCase{"surrogate", "\xED\xA0\x80"},
                    TextCase{"past_10ffff", "\xF4\x90\x80\x80"},
                    TextCase{"broken_in_the_middle", "\xE5\x85z\xF0\x9F\x90"},
                    TextCase{"truncated_at_the_end", "ok\xE5\x85"},
                    TextCase{"high_bytes", "\xF5\xFF\xFE"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(Writer, RandomBytesAreQuotedAsNlohmannQuotesThem) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 11, so sequences cut off by the end of the text come up often.
        std::string text(random() % 12, '\0');
        // Mostly bytes that start or continue UTF-8 characters, where the cases are.
        for (char& c : text)
            c = static_cast<char>(random() % 3 ? 0x80 + random() % 0x80 : random());
        ASSERT_EQ(Quoted(text), Dumped(Ordered(text))) << "round " << round;
    }
}

class Numbers : public testing::TestWithParam<double> {};

TEST_P(Numbers, AreWrittenAsNlohmannWritesThem) {
    EXPECT_EQ(NumberJson(GetParam()), Dumped(Ordered(GetParam())));
}

// Covers the sign of -0.0, sizes on both sides of the change from plain digits to an exponent, the
// smallest and largest doubles, and floats widened to double, which need more digits. NaN and the
// infinities have no JSON form; nlohmann writes them as null.
INSTANTIATE_TEST_SUITE_P(Writer, Numbers,
                         testing::Values(0.0, -0.0, 1.0, -2.0, 0.5, 0.1, 1.5, 100.0, 1e15, 1e16,
                                         123456789012345.0, 1234567890123456.0, 1e-4, 1.5e-5,
                                         0.00012, 1e20, -1e-300, 5e-324, 1.7976931348623157e308,
                                         double(0.1f), double(3.14159f), double(1e-7f),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()));

TEST(Writer, RandomFloatsAndDoublesAreWrittenAsNlohmannWritesThem) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 20000; ++round) {
        const uint64_t bits = random();
        double value;
        if (round % 2) {  // analytics parameters are floats written as doubles
            float f;
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(&f, &low, sizeof f);
            value = f;
        } else {
            std::memcpy(&value, &bits, sizeof value);
        }
        // Random bits can form a NaN or an infinity, which would be written as null and fail the
        // read-back below.
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(NumberJson(value), Dumped(Ordered(value))) << "bits " << bits;
        // Beyond matching nlohmann, the text must read back as exactly the same double, so no
        // digit may be lost.
        ASSERT_EQ(std::strtod(NumberJson(value).c_str(), nullptr), value);
    }
}

// A document of every kind of value, compact and indented, in the order the members are given.
TEST(Writer, DocumentsAreLaidOutAsNlohmannLaysThemOut) {
    // Ordered keeps members as inserted; zeta before alpha would expose a writer that sorts its
    // keys.
    Ordered expected;
    expected["zeta"] = 1;
    expected["alpha"] = Ordered::array({"x", -3, 2.5, true, false, nullptr});
    expected["empty list"] = Ordered::array();
    expected["empty object"] = Ordered::object();
    expected["nested"] = Ordered::array({Ordered::object({{"b", 1}, {"a", Ordered::array()}})});
    expected["max"] = std::numeric_limits<int64_t>::max();
    // The lowest int64_t has no positive counterpart, so a writer that negates before printing
    // digits would overflow here.
    expected["min"] = std::numeric_limits<int64_t>::min();
    // -1 writes everything on one line, 0 breaks lines without indenting, and 2 and 4 indent by
    // that many spaces per level. Empty lists and objects stay closed up at each setting.
    for (int indent : {-1, 0, 2, 4}) {
        Writer w(indent);
        w.BeginObject().Key("zeta").Integer(1).Key("alpha").BeginList();
        w.Text("x").Integer(-3).Number(2.5).Bool(true).Bool(false).Null().EndList();
        w.Key("empty list").BeginList().EndList().Key("empty object").BeginObject().EndObject();
        w.Key("nested").BeginList().BeginObject().Key("b").Integer(1).Key("a").BeginList();
        w.EndList().EndObject().EndList();
        w.Key("max").Integer(std::numeric_limits<int64_t>::max());
        w.Key("min").Integer(std::numeric_limits<int64_t>::min()).EndObject();
        EXPECT_EQ(w.Result(), Dumped(expected, indent)) << "indent " << indent;
    }
}

TEST(Writer, AValueAloneIsWrittenWithoutBrackets) {
    EXPECT_EQ(Writer(2).Text("a\nb").Result(), "\"a\\nb\"");
    EXPECT_EQ(Writer().Integer(-7).Result(), "-7");
    EXPECT_EQ(Writer().BeginList().EndList().Result(), "[]");
}

}  // namespace
}  // namespace engine::json
