/*
 * Checks the settings store through its public calls and through the bytes it leaves on disk:
 * values set in one store are flushed, then read back by a second store built on the same path.
 * Damaged input is planted with WriteBytes before a load, and two parameterised suites run their
 * test bodies over tables of invalid UTF-8 texts and of bad files. A LogCapture has to stand
 * before the call whose messages are judged, and several tests compare the whole list of messages,
 * so an extra warning fails them as surely as a missing one. The fixture gives every test a
 * directory of its own, so no file carries over from one test to the next.
 */
#include "engine/settings/settings_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "tests/engine/settings/child_process.hpp"
#include "tests/engine/settings/settings_store_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::ModeOf;
using engine::testing::ReadBytes;
using engine::testing::ResultInChild;
using engine::testing::SettingsStoreTest;
using engine::testing::Strings;
using engine::testing::WriteBytes;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::string_literals;

TEST_F(SettingsStoreTest, ValuesSurviveFlushAndLoad) {
    const std::string unicode_key = "r\xc3\xa9glages \xf0\x9f\x8e\xae";  // "réglages 🎮"
    // The s suffix builds the string from the literal's full length; as a plain C string it would
    // end at the NUL and the text after it would never be tested.
    const std::string awkward_text = "quote \" backslash \\ tab\t newline\n nul\0 end"s;
    SettingsStore store(File());
    store.SetInt("StageLevel", 3);
    // The two ends of the int range must pass. The bad-file table below holds their neighbours,
    // -2147483649 and 2147483648, which must not.
    store.SetInt("Lowest", INT_MIN);
    store.SetInt("Highest", INT_MAX);
    store.SetString("PREF_IDCU", "abc123");
    store.SetString("Empty", "");
    // The last four bytes encode U+10FFFF, the highest code point there is, so the upper end of
    // valid UTF-8 is covered too.
    store.SetString(unicode_key, "\xe4\xbd\xa0\xe5\xa5\xbd \xf4\x8f\xbf\xbf");
    store.SetString("Awkward", awkward_text);
    store.SetString("", "empty key");
    ASSERT_TRUE(store.Flush());

    const SettingsStore loaded = Reloaded();
    EXPECT_EQ(loaded.GetInt("StageLevel"), 3);
    EXPECT_EQ(loaded.GetInt("Lowest"), INT_MIN);
    EXPECT_EQ(loaded.GetInt("Highest"), INT_MAX);
    EXPECT_EQ(loaded.GetString("PREF_IDCU"), "abc123");
    EXPECT_TRUE(loaded.HasKey("Empty"));
    // The default differs from the stored text on purpose: a store that took an empty text for a
    // missing key would return "default" here.
    EXPECT_EQ(loaded.GetString("Empty", "default"), "");
    EXPECT_EQ(loaded.GetString(unicode_key), "\xe4\xbd\xa0\xe5\xa5\xbd \xf4\x8f\xbf\xbf");
    EXPECT_EQ(loaded.GetString("Awkward"), awkward_text);
    EXPECT_EQ(loaded.GetString(""), "empty key");
}

TEST_F(SettingsStoreTest, MissingKeysGiveTheDefault) {
    const SettingsStore store = Reloaded();  // no file yet

    EXPECT_FALSE(store.HasKey("StageLevel"));
    EXPECT_EQ(store.GetInt("StageLevel"), 0);
    EXPECT_EQ(store.GetInt("StageLevel", 7), 7);
    EXPECT_EQ(store.GetString("Name", "guest"), "guest");
}

TEST_F(SettingsStoreTest, ReadingAKeyAsTheOtherTypeGivesTheDefault) {
    SettingsStore store(File());
    store.SetInt("Count", 5);
    store.SetString("Name", "7");

    EXPECT_EQ(store.GetString("Count", "none"), "none");
    // The text "7" would parse as a number, but the getter goes by the stored type and does not
    // convert.
    EXPECT_EQ(store.GetInt("Name", -1), -1);
    EXPECT_TRUE(store.HasKey("Count"));
}

TEST_F(SettingsStoreTest, ValueOfTheOtherTypeInTheFileReadsAsTheDefaultWithAWarningNamingTheKey) {
    // Both values are of types the store accepts, only swapped from what the game asks for. The
    // load therefore has nothing to report, and the mismatch can show only when a getter names the
    // type it wants.
    WriteBytes(File(), R"({"format": 1, "values": {"StageLevel": "5", "PREF_IDCU": 7}})");
    LogCapture log;
    SettingsStore store = Reloaded();
    ASSERT_THAT(log.Lines(), IsEmpty()) << "the file itself is well formed";

    EXPECT_EQ(store.GetInt("StageLevel", 0), 0);
    // Read twice so that the exact list of two warnings below fails if the second read logs again.
    EXPECT_EQ(store.GetInt("StageLevel", 0), 0);
    EXPECT_EQ(store.GetString("PREF_IDCU", "none"), "none");
    EXPECT_THAT(
        log.Texts(LogLevel::Warning),
        ElementsAre(AllOf(HasSubstr(File().string()),
                          HasSubstr("key \"StageLevel\" holds the text \"5\", not an integer"),
                          HasSubstr("default 0")),
                    AllOf(HasSubstr(File().string()),
                          HasSubstr("key \"PREF_IDCU\" holds the integer 7, not a text"),
                          HasSubstr("default \"none\""))))
        << "each key once, however often it is read";

    // Setting the key replaces the value that came from the file. The later mismatch, "six" read
    // as an integer, still gives the default but leaves the count at 2.
    store.SetInt("StageLevel", 6);
    EXPECT_EQ(store.GetInt("StageLevel"), 6);
    store.SetString("StageLevel", "six");
    EXPECT_EQ(store.GetInt("StageLevel", -1), -1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2)
        << "what the game set itself is not the file's fault";

    // Nothing was flushed, so the file still holds the text "5". Loading drops "six", brings the
    // file's value back and forgets that it was reported, which takes the count from 2 to 3.
    store.Load();
    EXPECT_EQ(store.GetInt("StageLevel", 0), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3) << "a fresh load reports the file's value again";
}

TEST_F(SettingsStoreTest, SettingReplacesValueAndType) {
    SettingsStore store(File());
    store.SetInt("Mode", 2);
    store.SetString("Mode", "hard");
    store.SetString("Level", "one");
    store.SetInt("Level", 1);
    ASSERT_TRUE(store.Flush());

    const SettingsStore loaded = Reloaded();
    EXPECT_EQ(loaded.GetString("Mode"), "hard");
    // The default shows that the earlier integer 2 is gone and not kept beside the text under the
    // same key.
    EXPECT_EQ(loaded.GetInt("Mode", -1), -1);
    EXPECT_EQ(loaded.GetInt("Level"), 1);
    EXPECT_EQ(loaded.GetString("Level", "none"), "none");
}

TEST_F(SettingsStoreTest, DeletionsReachTheFile) {
    SettingsStore store(File());
    store.SetInt("Keep", 1);
    store.SetInt("Drop", 2);
    ASSERT_TRUE(store.Flush());
    store.DeleteKey("Drop");
    store.DeleteKey("NeverThere");
    ASSERT_TRUE(store.Flush());

    SettingsStore loaded = Reloaded();
    EXPECT_TRUE(loaded.HasKey("Keep"));
    EXPECT_FALSE(loaded.HasKey("Drop"));

    loaded.DeleteAll();
    EXPECT_FALSE(loaded.HasKey("Keep"));
    ASSERT_TRUE(loaded.Flush());
    // A third store reads the file again, because the check on the loaded store two lines up
    // proves only that its memory was emptied.
    EXPECT_FALSE(Reloaded().HasKey("Keep"));
}

TEST_F(SettingsStoreTest, FileIsReadableJsonWithSortedKeysAndPrivateMode) {
    SettingsStore store(File());
    store.SetString("b", "text");
    store.SetInt("a", 3);
    store.SetInt("C", -4);
    ASSERT_TRUE(store.Flush());

    const std::string text = ReadBytes(File());
    EXPECT_EQ(nlohmann::json::parse(text),
              nlohmann::json::parse(R"({"format": 1, "values": {"C": -4, "a": 3, "b": "text"}})"));
    // Comparing parsed JSON ignores the order of keys, so the order is checked in the raw bytes.
    // It is byte order: "C" is 0x43 and comes before "a" at 0x61, where an alphabetical order
    // blind to case would put it last.
    EXPECT_LT(text.find("\"C\""), text.find("\"a\""));
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
    EXPECT_NE(text.find('\n'), std::string::npos) << "one line per value, for people reading it";
    EXPECT_EQ(ModeOf(File()), 0600u);
}

TEST_F(SettingsStoreTest, UnflushedValuesAreNotOnDisk) {
    SettingsStore store(File());
    store.SetInt("Saved", 1);
    ASSERT_TRUE(store.Flush());
    store.SetInt("Pending", 2);
    store.SetInt("Saved", 10);

    // A second store on the same path sees only what was flushed, as a restarted game would, while
    // the first still holds its changes in memory.
    const SettingsStore after_crash = Reloaded();
    EXPECT_FALSE(after_crash.HasKey("Pending"));
    EXPECT_EQ(after_crash.GetInt("Saved"), 1);
}

TEST_F(SettingsStoreTest, LoadDiscardsUnflushedChanges) {
    SettingsStore store(File());
    store.SetInt("Saved", 1);
    ASSERT_TRUE(store.Flush());
    store.SetInt("Pending", 2);
    store.Load();

    EXPECT_FALSE(store.HasKey("Pending"));
    EXPECT_EQ(store.GetInt("Saved"), 1);
    EXPECT_FALSE(store.Dirty());
}

TEST_F(SettingsStoreTest, DirtyTracksChangesSinceTheLastSave) {
    SettingsStore store(File());
    EXPECT_FALSE(store.Dirty());
    store.SetInt("a", 1);
    EXPECT_TRUE(store.Dirty());
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(store.Dirty());
    store.SetInt("a", 1);
    EXPECT_FALSE(store.Dirty()) << "same value again changes nothing";
    store.DeleteKey("missing");
    EXPECT_FALSE(store.Dirty());
    // The type is part of the value, so the integer 1 replaced by the text "1" has to count as a
    // change.
    store.SetString("a", "1");
    EXPECT_TRUE(store.Dirty()) << "same spelling, other type";
}

TEST_F(SettingsStoreTest, FlushCreatesMissingDirectories) {
    const fs::path file = temp_.Path() / "not" / "there" / "yet" / "settings.json";
    SettingsStore store(file);
    store.SetInt("a", 1);

    ASSERT_TRUE(store.Flush());
    SettingsStore loaded(file);
    loaded.Load();
    EXPECT_EQ(loaded.GetInt("a"), 1);
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFromACrashedFlushIsIgnoredThenReplaced) {
    SettingsStore store(File());
    store.SetInt("Coins", 120);
    ASSERT_TRUE(store.Flush());
    const fs::path temporary = temp_.Path() / "settings.json.tmp";
    WriteBytes(temporary, R"({"format": 1, "values": {"Coins": 99)");  // cut off mid-write
    ::chmod(temporary.c_str(), 0644);

    LogCapture log;
    SettingsStore reopened = Reloaded();
    EXPECT_EQ(reopened.GetInt("Coins"), 120);
    EXPECT_THAT(log.Lines(), IsEmpty());

    reopened.SetInt("Coins", 130);
    ASSERT_TRUE(reopened.Flush());
    // The flush must succeed although its temporary's name is already taken, and must not leave
    // the old leftover behind.
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(Reloaded().GetInt("Coins"), 130);
    // The leftover was given mode 0644, so 0600 here shows that its looser mode did not pass to
    // the store's file.
    EXPECT_EQ(ModeOf(File()), 0600u);
}

TEST_F(SettingsStoreTest, FlushFailureIsReportedAndKeepsTheValues) {
    // A regular file in the middle of the path makes the flush fail for root as well, unlike a
    // directory without write permission.
    WriteBytes(temp_.Path() / "blocker", "a file where a directory should be");
    const fs::path file = temp_.Path() / "blocker" / "settings.json";
    SettingsStore store(file);
    store.SetInt("a", 1);

    LogCapture log;
    EXPECT_FALSE(store.Flush());
    EXPECT_THAT(log.Texts(LogLevel::Error), ElementsAre(HasSubstr(file.string())));
    EXPECT_TRUE(store.Dirty());
    EXPECT_EQ(store.GetInt("a"), 1);
}

TEST_F(SettingsStoreTest, FlushIntoReadOnlyDirectoryFailsAndLeavesTheOldFile) {
    SettingsStore store(File());
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Flush());
    const std::string before = ReadBytes(File());
    ::chmod(temp_.Path().c_str(), 0500);

    // Root writes into read-only directories, so the flush runs as an ordinary user.
    nlohmann::json child = ResultInChild(temp_.Path(), [&store] {
        // The change, the captured log and the dirty flag belong to the child process, so
        // everything the parent checks has to come back in the returned JSON.
        store.SetInt("a", 2);
        LogCapture log;
        const bool flushed = store.Flush();
        return nlohmann::json{{"flushed", flushed},
                              {"errors", log.Texts(LogLevel::Error)},
                              {"dirty", store.Dirty()},
                              {"failed", store.LastFlushFailed()}};
    });
    ::chmod(temp_.Path().c_str(), 0700);
    // If the child sent back null or left a field out, the lookup gives null, which equals neither
    // true nor false, so these checks fail. Strings likewise turns a missing list into an empty
    // one, which the check for one error rejects.
    EXPECT_EQ(child["flushed"], false);
    EXPECT_EQ(child["dirty"], true);
    EXPECT_EQ(child["failed"], true);
    EXPECT_THAT(Strings(child["errors"]),
                ElementsAre(AllOf(HasSubstr(File().string()), HasSubstr("Permission denied"))));
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_THAT(FileNames(), ElementsAre("settings.json"));
}

TEST_F(SettingsStoreTest, FileThatIsADirectoryGivesDefaultsAndAWarning) {
    fs::create_directory(File());
    LogCapture log;
    SettingsStore store = Reloaded();

    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(HasSubstr(File().string())));
    store.SetInt("a", 1);
    // The load only warns, but the flush cannot succeed: a rename does not put a regular file in
    // the place of a directory.
    EXPECT_FALSE(store.Flush());
}

struct InvalidText {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside it.
// Failure messages then show the name and not the malformed bytes.
void PrintTo(const InvalidText& text, std::ostream* out) {
    *out << text.name;
}

class SettingsStoreInvalidUtf8Test : public SettingsStoreTest,
                                     public ::testing::WithParamInterface<InvalidText> {};

TEST_P(SettingsStoreInvalidUtf8Test, KeyIsRefusedWithAWarning) {
    SettingsStore store(File());
    LogCapture log;
    store.SetInt(GetParam().bytes, 1);
    store.SetString(GetParam().bytes, "x");

    // The lookup runs before the log is compared, so the list of exactly two warnings also shows
    // that HasKey itself logs nothing for such a key.
    EXPECT_FALSE(store.HasKey(GetParam().bytes));
    EXPECT_FALSE(store.Dirty());
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre(AllOf(HasSubstr("SetInt"), HasSubstr("not valid UTF-8")),
                            AllOf(HasSubstr("SetString"), HasSubstr("not valid UTF-8"))));
}

TEST_P(SettingsStoreInvalidUtf8Test, TextIsRefusedAndTheOldValueStays) {
    SettingsStore store(File());
    store.SetString("Name", "before");
    LogCapture log;
    store.SetString("Name", GetParam().bytes);

    EXPECT_EQ(store.GetString("Name"), "before");
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre(AllOf(HasSubstr(File().string()), HasSubstr("\"Name\""),
                                  HasSubstr("not valid UTF-8"))));
}

// Each row breaks UTF-8 in a different way: a lead byte with nothing after it, "/" spelled in two
// bytes, the surrogate U+DC00, and a four-byte sequence that stops after three. The names become
// part of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, SettingsStoreInvalidUtf8Test,
                         ::testing::Values(InvalidText{"Latin1", "caf\xe9"},
                                           InvalidText{"Overlong", "\xc0\xaf"},
                                           InvalidText{"Surrogate", "\xed\xb0\x80"},
                                           InvalidText{"CutOff", "abc\xf0\x9f\x98"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The size must be
// at least 1, because the first byte is overwritten.
std::string RandomGarbage(size_t size) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    bytes[0] = '{';  // looks like it might be JSON, so the parser has to dig in
    return bytes;
}

struct BadFile {
    const char* name;
    std::string bytes;
    // Keys that must still load with these values. The rows made by WrongValue fill it; the rows
    // where no value is expected to load leave it empty.
    std::map<std::string, int> good_ints;
    // Each text must appear in one warning, in this order; the last warning tells where the copy
    // went.
    std::vector<std::string> warnings;
};

// Prints the name alone, since the bytes of a row can run to a megabyte.
void PrintTo(const BadFile& bad, std::ostream* out) {
    *out << bad.name;
}

class SettingsStoreBadFileTest : public SettingsStoreTest,
                                 public ::testing::WithParamInterface<BadFile> {};

TEST_P(SettingsStoreBadFileTest, LoadsWhatIsUsableWarnsAndKeepsACopy) {
    const BadFile& bad = GetParam();
    WriteBytes(File(), bad.bytes);

    LogCapture log;
    SettingsStore store = Reloaded();

    std::map<std::string, int> loaded;
    // No row expects -999, so a good key that failed to load shows up as a difference between the
    // two maps.
    for (const auto& [key, value] : bad.good_ints) loaded[key] = store.GetInt(key, -999);
    EXPECT_EQ(loaded, bad.good_ints);
    EXPECT_FALSE(store.HasKey("bad")) << "no key named \"bad\" is usable in any of the files";
    // Dropping unusable values is not a change made by the game, so a load leaves the store clean
    // even when it skipped some.
    EXPECT_FALSE(store.Dirty());

    const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    // An assertion that stops the test, because the loop indexes the expected list by the same i
    // and back() needs at least one warning. Every row lists one or more.
    ASSERT_EQ(warnings.size(), bad.warnings.size()) << ::testing::PrintToString(warnings);
    for (size_t i = 0; i < warnings.size(); ++i) {
        EXPECT_THAT(warnings[i], AllOf(HasSubstr(File().string()), HasSubstr(bad.warnings[i])));
    }
    const fs::path copy = temp_.Path() / "settings.json.bad";
    // Where the whole file is refused, the only warning names both the problem and the copy. Where
    // one value is bad, the first warning names the key and the second, the summary, names the
    // copy.
    EXPECT_THAT(warnings.back(), HasSubstr(copy.string()));
    ASSERT_TRUE(fs::exists(copy));
    // Compared inside EXPECT_TRUE so that a mismatch does not print both byte strings in full.
    EXPECT_TRUE(ReadBytes(copy) == bad.bytes) << "the copy holds the original bytes";
    EXPECT_EQ(ModeOf(copy), 0600u);
}

// Ends right after the colon of "bad", so whoever uses it adds a value and then two closing
// braces, one for "values" and one for the top level.
const std::string kValuesPrefix = R"({"format": 1, "values": {"good": 5, "bad": )";

// A file that is valid JSON with one unusable value between two good ones, so the load must carry
// on past it. With value 3.5 the bytes are {"format": 1, "values": {"good": 5, "bad": 3.5, "also":
// -6}}. The parameter `shown` is the value as the warning prints it, which can differ from its
// spelling in the file: 1e30 is shown as 1e+30.
BadFile WrongValue(const char* name, const std::string& value, const std::string& shown) {
    return {name,
            kValuesPrefix + value + R"(, "also": -6}})",
            {{"good", 5}, {"also", -6}},
            {"key \"bad\" has value " + shown, "unreadable values"}};
}

// `levels` containers, each opened with `open` and closed with `close`, around `inside`.
std::string Nested(int levels, const std::string& open, const std::string& inside,
                   const std::string& close) {
    // Two levels of "[" and "]" around nothing give [[]], and two levels of {"x": around 1 give
    // {"x": {"x": 1}}.
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inside;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// The nesting rows sit on both sides of the limit. Six containers that start at level 3 end at
// level 8, so only the value of "bad" is lost and its neighbours load; seven end at level 9 and
// the whole file is refused. The row with 100000 brackets checks that great depth ends in a
// warning and not in an exhausted stack. An integer too large for 64 bits is read as a
// floating-point number, which is why its warning shows 1e+20.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreBadFileTest,
    ::testing::Values(
        BadFile{"Empty", "", {}, {"the file is empty"}},
        BadFile{"Truncated", R"({"format": 1, "values": {"good": 5, "bad)", {}, {"not valid JSON"}},
        BadFile{"TopLevelArray", "[]", {}, {"the top level is an array, not an object"}},
        BadFile{"TopLevelNumber", "42", {}, {"the top level is a number, not an object"}},
        BadFile{"ValuesArray", R"({"format":1,"values":[]})", {}, {"\"values\" is an array"}},
        BadFile{"ValuesMissing", R"({"format":1})", {}, {"no \"values\""}},
        BadFile{"FormatMissing", R"({"values":{"good":5}})", {}, {"no \"format\""}},
        BadFile{
            "FormatFromTheFuture", R"({"format":2,"values":{"good":5}})", {}, {"\"format\" is 2"}},
        BadFile{"NonUtf8Text",
                "{\"format\":1,\"values\":{\"good\":5,\"bad\":\"caf\xe9\"}}",
                {},
                {"not valid JSON"}},
        BadFile{"NonUtf8Key", "{\"format\":1,\"values\":{\"caf\xe9\":5}}", {}, {"not valid JSON"}},
        BadFile{"LoneSurrogateEscape",
                R"({"format":1,"values":{"bad":"\ud800"}})",
                {},
                {"not valid JSON"}},
        BadFile{"TrailingGarbage", R"({"format":1,"values":{"good":5}} x)", {}, {"not valid JSON"}},
        // The top-level object is level 1, "values" level 2, so the value of "bad" starts at 3.
        WrongValue("EmptyArraysToTheNestingLimit", Nested(6, "[", "", "]"), "an array"),
        WrongValue("ObjectsToTheNestingLimit", Nested(6, R"({"x": )", "1", "}"), "an object"),
        BadFile{"EmptyArraysBeyondTheNestingLimit",
                kValuesPrefix + Nested(7, "[", "", "]") + "}}",
                {},
                {"nests deeper than 8 levels"}},
        BadFile{"ObjectsBeyondTheNestingLimit",
                kValuesPrefix + Nested(7, R"({"x": )", "1", "}") + "}}",
                {},
                {"nests deeper than 8 levels"}},
        BadFile{"DeeplyNested",
                kValuesPrefix + std::string(100000, '[') + std::string(100000, ']') + "}}",
                {},
                {"nests deeper"}},
        BadFile{"Garbage", RandomGarbage(1 << 20), {}, {"not valid JSON"}},
        WrongValue("HugeExponent", "1e30", "1e+30"), WrongValue("Fraction", "3.5", "3.5"),
        WrongValue("IntegralFloat", "3.0", "3.0"), WrongValue("Boolean", "true", "true"),
        WrongValue("Null", "null", "null"), WrongValue("Array", "[1, 2]", "an array"),
        WrongValue("Object", R"({"x": 1})", "an object"),
        WrongValue("AboveInt32", "2147483648", "2147483648"),
        WrongValue("BelowInt32", "-2147483649", "-2147483649"),
        WrongValue("BeyondInt64", "99999999999999999999", "1e+20")),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, FileAboveTheSizeLimitIsSetAsideUnread) {
    // The file has to exist before it can be resized; the bytes added after the brace read as
    // zeros.
    WriteBytes(File(), "{");
    fs::resize_file(File(), 64 * 1024 * 1024);  // sparse, so cheap to make

    LogCapture log;
    const SettingsStore store = Reloaded();
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre(AllOf(HasSubstr(File().string()), HasSubstr("larger than"))));
    // Sizes are compared, not contents, to avoid reading 64 MiB twice. The call on the original
    // throws if it is gone, so it must still be in place beside the copy.
    EXPECT_EQ(fs::file_size(temp_.Path() / "settings.json.bad"), fs::file_size(File()));
}

TEST_F(SettingsStoreTest, EarlierBadCopiesAreNeverOverwritten) {
    const fs::path bad = temp_.Path() / "settings.json.bad";
    const fs::path bad1 = temp_.Path() / "settings.json.bad.1";
    WriteBytes(bad, "first");
    WriteBytes(bad1, "second");
    WriteBytes(File(), "third");

    LogCapture log;
    // Called only for what the load does to the directory. The plain word is not JSON, so the file
    // is set aside; .bad and .bad.1 are taken, so the copy goes to .bad.2, and the next load's
    // copy to .bad.3.
    Reloaded();
    WriteBytes(File(), "fourth");
    Reloaded();

    EXPECT_EQ(ReadBytes(bad), "first");
    EXPECT_EQ(ReadBytes(bad1), "second");
    EXPECT_EQ(ReadBytes(temp_.Path() / "settings.json.bad.2"), "third");
    EXPECT_EQ(ReadBytes(temp_.Path() / "settings.json.bad.3"), "fourth");
    // Both loads log into the same capture, so the check looks for one matching warning among
    // them.
    EXPECT_THAT(log.Texts(LogLevel::Warning), Contains(HasSubstr("settings.json.bad.3")));
}

TEST_F(SettingsStoreTest, FlushAfterABadFileWritesAGoodOne) {
    // Gives "good" the value 5 and "bad" the value true; the load keeps the first and drops the
    // second.
    WriteBytes(File(), kValuesPrefix + "true}}");
    SettingsStore store = Reloaded();
    store.SetInt("more", 1);
    ASSERT_TRUE(store.Flush());

    // Capturing starts only now, since the first load was bound to warn. Silence here means that
    // the flush wrote the file without the unusable value, while "good", which was loaded and
    // never set, was written along with "more".
    LogCapture log;
    const SettingsStore reloaded = Reloaded();
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_EQ(reloaded.GetInt("good"), 5);
    EXPECT_EQ(reloaded.GetInt("more"), 1);
}

}  // namespace
}  // namespace engine
