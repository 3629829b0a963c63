/*
 * Checks how Config turns a JSON file into typed settings: which values a file may set, what falls
 * back to a default, and what gets logged on the way. Tests built on the ConfigTest fixture write
 * app.json into a temporary folder, load it into one Config object, then compare the getters'
 * answers and the captured log lines. Bad settings are dropped one by one, while a file that
 * cannot be read as a whole makes Load return false. One test instead scans the source tree to tie
 * the key constants to the schema, and the last group checks the SDK key's form and that its text
 * stays out of the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using testing::TempDir;
namespace K = ConfigKey;

// A made-up key of the right form; none like it is built in.
const std::string kSdkKey =
    "Qz7_kP2-vN8xLm4tR6yWc1Hj9Bd3Fs5Ga0Ue_Yo-Ti2Ke7Rn4Mp8Xl6Vb1Nc3Zd5Sf9Ah0Jg2Qw4Er6Ty8Ui_O";

// GoogleTest builds a new fixture for each test, so the folder, captured log and settings start
// afresh there. Within one test they carry over: repeated loads go into the same config_, and
// loops call log_.Clear() first so that a count covers just the current case.
class ConfigTest : public ::testing::Test {
  protected:
    // Each call overwrites the same app.json, so a test can load several texts in turn and every
    // warning names the same path. The result is that of Load: true when the file was readable as
    // a whole, even if single settings in it were refused.
    bool LoadText(const std::string& text) {
        testing::WriteBytes(File(), text);
        return config_.Load(File());
    }
    std::string File() const { return (dir_.Path() / "app.json").string(); }

    std::vector<std::string> Warnings() const { return log_.Texts(LogLevel::Warning); }
    // True when one single warning contains all the pieces, in any order. Pieces spread over two
    // warnings do not count, which is what ties a file name, a key and a reason to the same
    // message.
    bool Warned(std::initializer_list<std::string_view> pieces) const {
        for (const std::string& text : Warnings()) {
            bool all = true;
            for (std::string_view piece : pieces)
                all = all && text.find(piece) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    // The default of every setting; compared so that a bad file is seen to change nothing.
    void ExpectAllDefaults() const {
        // IsFromFile is asked for the whole schema, so a new setting is covered without touching
        // this helper; the values below are only samples of the defaults.
        for (const ConfigSetting& setting : Config::Schema()) {
            EXPECT_FALSE(config_.IsFromFile(setting.key)) << setting.key;
        }
        EXPECT_EQ(config_.GetDouble(K::kHttpTimeoutSeconds), 30);
        EXPECT_EQ(config_.GetString(K::kAdSdkKey), "");
        EXPECT_EQ(config_.GetString(K::kAccessReportUrl), "http://127.0.0.1:3000/client/access");
    }

    TempDir dir_;
    LogCapture log_;
    Config config_;
};

TEST_F(ConfigTest, WithoutAFileEverySettingHasItsDefault) {
    EXPECT_EQ(config_.GetString(K::kPackageIdentifier), "com.kestavo.brovik");
    EXPECT_EQ(config_.GetString(K::kAccessReportUrl), "http://127.0.0.1:3000/client/access");
    EXPECT_EQ(config_.GetInt(K::kAccessReportRetryThreshold), 1);
    EXPECT_EQ(config_.GetString(K::kAdSdkKey), "");
    EXPECT_TRUE(config_.GetBool(K::kHttpFollowRedirects));
    EXPECT_EQ(config_.GetString(K::kHttpCaBundleFile), "") << "the system's store";
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ConfigTest, AFileSetsEachServicesSettings) {
    ASSERT_TRUE(LoadText(R"({
        "http": {"timeoutSeconds": 12.5, "followRedirects": false, "maxRedirects": 2,
                 "caBundleFile": "certs/test-ca.pem"},
        "app": {"packageIdentifier": "org.example.runner"},
        "remoteSettings": {"file": "remote/flags.json"},
        "ads": {"sdkKey": ")" +
                         kSdkKey + R"("},
        "testAds": {"loadLatencySeconds": 0, "fillRate": 0.25,
                    "interstitialAutoCloseSeconds": 4, "displayFailureRate": 1},
        "accessReport": {"url": "https://reports.example.com/a", "retryThreshold": 3}
    })"));
    EXPECT_EQ(config_.GetDouble(K::kHttpTimeoutSeconds), 12.5);
    // The fallback passed here is the opposite of the file's value, so a getter that wrongly fell
    // back would return true and fail. The 9 given for the load latency does the same, since the
    // file's 0 could otherwise pass for an empty result.
    EXPECT_FALSE(config_.GetBool(K::kHttpFollowRedirects, true));
    EXPECT_EQ(config_.GetInt(K::kHttpMaxRedirects), 2);
    EXPECT_EQ(config_.GetString(K::kHttpCaBundleFile), "certs/test-ca.pem");
    EXPECT_EQ(config_.GetString(K::kPackageIdentifier), "org.example.runner");
    EXPECT_EQ(config_.GetString(K::kRemoteSettingsFile), "remote/flags.json");
    EXPECT_EQ(config_.GetString(K::kAdSdkKey), kSdkKey);
    EXPECT_EQ(config_.GetDouble(K::kTestAdLoadLatencySeconds, 9), 0);
    EXPECT_EQ(config_.GetDouble(K::kTestAdFillRate), 0.25);
    EXPECT_EQ(config_.GetDouble(K::kTestAdInterstitialAutoCloseSeconds), 4);
    EXPECT_EQ(config_.GetDouble(K::kTestAdDisplayFailureRate), 1);
    EXPECT_EQ(config_.GetString(K::kAccessReportUrl), "https://reports.example.com/a");
    EXPECT_EQ(config_.GetInt(K::kAccessReportRetryThreshold), 3);
    // Keeps the JSON above complete: a setting added to the schema fails here until the text sets
    // it too.
    for (const ConfigSetting& setting : Config::Schema()) {
        EXPECT_TRUE(config_.IsFromFile(setting.key)) << setting.key;
    }
    EXPECT_TRUE(log_.Lines().empty());

    // A later load replaces, rather than merges with, the earlier file.
    ASSERT_TRUE(LoadText(R"({"http": {"maxRedirects": 1}})"));
    EXPECT_EQ(config_.GetInt(K::kHttpMaxRedirects), 1);
    EXPECT_EQ(config_.GetString(K::kAdSdkKey), "");
    EXPECT_EQ(config_.GetDouble(K::kHttpTimeoutSeconds), 30);
}

TEST_F(ConfigTest, UnknownKeysAreIgnoredWithAWarningNamingFileAndKey) {
    ASSERT_TRUE(
        LoadText(R"({"htp": {"timeoutSeconds": 5}, "http": {"timeout": 5, "maxRedirects": 3}})"));
    // The unknown group gets one warning for itself and none for the timeoutSeconds inside it,
    // hence two warnings in total and not three.
    EXPECT_TRUE(Warned({File(), "'htp'"}));
    EXPECT_TRUE(Warned({File(), "'http.timeout'"}));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_EQ(config_.GetDouble(K::kHttpTimeoutSeconds), 30);
    EXPECT_EQ(config_.GetInt(K::kHttpMaxRedirects), 3);
}

// What a config file may hold is what the code reads: a setting nothing reads is not in the
// schema, and so its key gets the warning of any other key nothing reads.
TEST_F(ConfigTest, AKeyNothingReadsIsIgnoredWithAWarningNamingItsPath) {
    ASSERT_TRUE(LoadText(R"({"analytics": {"fileName": "events.jsonl"},
                             "http": {"maxRedirects": 3, "retries": 2,
                                      "a \"b\".c": 1}})"));
    EXPECT_TRUE(Warned({File(), "'analytics'", "nothing reads it"}));
    EXPECT_TRUE(Warned({File(), "'http.retries'", "nothing reads it"}));
    // The JSON escapes are decoded before the path is built: the key reads a "b".c, and its own
    // quotes and dot appear in the path unchanged.
    EXPECT_TRUE(Warned({File(), "'http.a \"b\".c'", "nothing reads it"}));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 3);
    EXPECT_EQ(config_.GetInt(K::kHttpMaxRedirects), 3);
    EXPECT_EQ(Config::FindSetting("analytics.fileName"), nullptr);
}

// Gives the whole file as bytes, or an empty string if it cannot be opened. An unreadable header
// therefore shows up as a wrong count of constants at the end of the test below.
std::string ReadSource(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each ConfigKey constant names a setting of the schema, and some code outside the config
// itself uses it: a setting that nothing reads would let a file set a value that changes
// nothing without a word.
TEST(ConfigSchema, EverySettingIsReadBySomeCode) {
    // The test needs BROVIK_SOURCE_DIR to point at the source tree; without it the assertion stops
    // before a path is built from a null pointer.
    const char* root = std::getenv("BROVIK_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::filesystem::path source(root);
    const std::string header = ReadSource(source / "engine/platform/config.hpp");
    // Captures the constant's name and its key, for example kHttpMaxRedirects and
    // http.maxRedirects. The \s* lets the key stand on the line after the equals sign. The raw
    // string needs its "re" delimiter because the pattern itself contains a parenthesis followed
    // by a quote.
    const std::regex declaration(R"re(constexpr std::string_view (k\w+) =\s*"([^"]+)")re");

    std::string code;
    // The tests folder is left out, so a setting used only by a test does not count as read. A
    // folder missing from the tree makes the iterator throw, which fails the test.
    for (const char* folder : {"app", "engine", "game", "publisher", "tools"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder)) {
            const std::string name = entry.path().filename().string();
            // Skips the config's own header and source, where naming a key says nothing about its
            // use. Any other file whose name starts with "config." is skipped as well.
            if (!entry.is_regular_file() || name.starts_with("config.")) continue;
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".hpp") {
                code += ReadSource(entry.path());
            }
        }
    }
    size_t constants = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        const std::string constant = (*it)[1];
        const std::string key = (*it)[2];
        SCOPED_TRACE(key);
        ++constants;
        EXPECT_NE(Config::FindSetting(key), nullptr);
        // This is a plain text search, so code has to spell out ConfigKey:: before the constant; a
        // use through a short alias like the K in this file is not found.
        EXPECT_NE(code.find("ConfigKey::" + constant), std::string::npos)
            << constant << " is read by nothing";
    }
    // Catches the other direction: a schema entry without a matching constant, or a declaration
    // the pattern no longer recognises, makes the counts differ.
    EXPECT_EQ(constants, Config::Schema().size());
}

TEST_F(ConfigTest, ANumberTooLargeToReadDropsOnlyItsKeyWithAWarningNamingIt) {
    struct Case {
        std::string json;
        std::string key;  // as named in the warning
    };
    // A double ends near 1.8e308, so 1e400 and 1e999 overflow. The cases put the number before and
    // after a good key, inside an array and in place of a whole group; the warning names the
    // setting or group, not the array element, and maxRedirects still becomes 3.
    const Case cases[] = {
        {R"({"http": {"timeoutSeconds": 1e400, "maxRedirects": 3}})", "'http.timeoutSeconds'"},
        {R"({"http": {"maxRedirects": 3, "timeoutSeconds": -1E+400}})", "'http.timeoutSeconds'"},
        {R"({"http": {"maxRedirects": 3, "timeoutSeconds": [1, 1e999]}})", "'http.timeoutSeconds'"},
        {R"({"testAds": 1e400, "http": {"maxRedirects": 3}})", "'testAds'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        log_.Clear();
        ASSERT_TRUE(LoadText(c.json));
        ASSERT_EQ(log_.Count(LogLevel::Warning), 1) << Warnings()[0];
        EXPECT_TRUE(Warned({File(), c.key, "number too large to read"})) << Warnings()[0];
        EXPECT_EQ(config_.GetInt(K::kHttpMaxRedirects), 3);
        EXPECT_EQ(config_.GetDouble(K::kHttpTimeoutSeconds), 30);
        EXPECT_FALSE(config_.IsFromFile(K::kHttpTimeoutSeconds));
    }
    // A tiny number is not too large: it reads as 0, which is out of range here.
    log_.Clear();
    ASSERT_TRUE(LoadText(R"({"http": {"timeoutSeconds": 1e-400}})"));
    EXPECT_TRUE(Warned({File(), "'http.timeoutSeconds'", "has value 0.0,"}));
    // The number's text is in a string, not a number, and a broken file still fails whole.
    ASSERT_TRUE(LoadText(R"({"app": {"packageIdentifier": "a1e400"}})"));
    EXPECT_EQ(config_.GetString(K::kPackageIdentifier), "a1e400");
    EXPECT_FALSE(LoadText(R"({"http": {"timeoutSeconds": 1e400)"));
}

// A warning's text goes to terminals and log files: the bytes of the file it quotes are
// escaped, whatever they are.
TEST_F(ConfigTest, BadBytesQuotedInWarningsAreEscaped) {
    // The file name itself holds a control byte and a byte that is not valid UTF-8, because
    // warnings quote the name as well as the content.
    const std::string name = "app\x01\xff.json";
    const std::filesystem::path file = dir_.Path() / name;
    testing::WriteBytes(file, R"({"ht\u0007tp": 1, "http": {"max\u001bRedirects": 1,
                                  "timeoutSeconds": "\u0000\n"}})");
    ASSERT_TRUE(config_.Load(file));
    ASSERT_EQ(log_.Count(LogLevel::Warning), 3);
    for (const std::string& text : Warnings()) {
        SCOPED_TRACE(text);
        EXPECT_NE(text.find("app\\x01\\xff.json"), std::string::npos);
        for (char raw : {'\x01', '\xff', '\x07', '\x1b', '\0', '\n'}) {
            EXPECT_EQ(text.find(raw), std::string::npos) << int(raw);
        }
    }
    EXPECT_TRUE(Warned({"'ht\\x07tp'"}));
    EXPECT_TRUE(Warned({"'http.max\\x1bRedirects'"}));
    EXPECT_TRUE(Warned({"'http.timeoutSeconds'", R"(\u0000\n)"}));

    log_.Clear();
    // Here the raw bytes stand in the file itself. The text is not valid UTF-8, so the load fails
    // as a whole, and the one warning about it must not repeat those bytes.
    testing::WriteBytes(file, "{\"app\": {\"packageIdentifier\": \"caf\xe9\x01\"}}");
    EXPECT_FALSE(config_.Load(file));
    ASSERT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_EQ(Warnings()[0].find('\xe9'), std::string::npos);
    EXPECT_EQ(Warnings()[0].find('\x01'), std::string::npos);
}

// One refused setting and what its warning must contain. The pieces are matched as substrings; the
// group case puts quotes into its key so that it matches 'http' alone and not a longer path.
struct BadValue {
    std::string json;   // the "http"-style group with one bad setting
    std::string key;    // as named in the warning
    std::string shown;  // piece of the value the warning shows
};

TEST_F(ConfigTest, AValueOfTheWrongTypeOrRangeKeepsTheDefaultWithAWarning) {
    // Values are not converted to fit: 1 is no boolean and 2.5 no whole number. The integers
    // 2^64-1 and -2^63 would become -1 and 0 if cut down to 32 bits, so they show that the range
    // is checked on the full value. The 30-digit number is beyond 64 bits and is shown as a
    // floating-point value.
    const BadValue cases[] = {
        {R"({"http": {"timeoutSeconds": "fast"}})", "http.timeoutSeconds", "\"fast\""},
        {R"({"http": {"timeoutSeconds": 0}})", "http.timeoutSeconds", "0"},
        {R"({"http": {"timeoutSeconds": -3}})", "http.timeoutSeconds", "-3"},
        {R"({"http": {"followRedirects": "yes"}})", "http.followRedirects", "\"yes\""},
        {R"({"http": {"followRedirects": 1}})", "http.followRedirects", "1"},
        {R"({"http": {"maxRedirects": 2.5}})", "http.maxRedirects", "2.5"},
        {R"({"http": {"maxRedirects": 21}})", "http.maxRedirects", "21"},
        {R"({"http": {"maxRedirects": 123456789012345678901234567890}})", "http.maxRedirects",
         "1.234567890123"},
        {R"({"http": {"maxRedirects": 18446744073709551615}})", "http.maxRedirects",
         "18446744073709551615"},
        {R"({"http": {"maxRedirects": -9223372036854775808}})", "http.maxRedirects",
         "-9223372036854775808"},
        {R"({"testAds": {"fillRate": 1.5}})", "testAds.fillRate", "1.5"},
        {R"({"testAds": {"displayFailureRate": null}})", "testAds.displayFailureRate", "null"},
        {R"({"accessReport": {"url": "ftp://x"}})", "accessReport.url", "\"ftp://x\""},
        {R"({"accessReport": {"retryThreshold": [1]}})", "accessReport.retryThreshold", "[1]"},
        {R"({"app": {"packageIdentifier": "com..x"}})", "app.packageIdentifier", "\"com..x\""},
        {R"({"remoteSettings": {"file": ""}})", "remoteSettings.file", "\"\""},
        {R"({"http": 5})", "'http'", "5"},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.json);
        log_.Clear();
        // Load still succeeds, since the JSON is sound and only the one setting is refused.
        ASSERT_TRUE(LoadText(c.json));
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(Warned({File(), c.key, c.shown})) << (Warnings().empty() ? "" : Warnings()[0]);
        ExpectAllDefaults();
    }
}

TEST_F(ConfigTest, LongValuesAreShortenedInWarnings) {
    // The 400-character limit covers the whole message, path included, so just a small part of the
    // 5000 characters can be quoted; the dots mark the cut.
    const std::string huge(5000, 'x');
    ASSERT_TRUE(LoadText(R"({"http": {"timeoutSeconds": ")" + huge + R"("}})"));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_LT(Warnings()[0].size(), 400u);
    EXPECT_NE(Warnings()[0].find("..."), std::string::npos);
}

TEST_F(ConfigTest, AFileThatCannotBeReadAsAWholeGivesDefaultsAndAWarning) {
    // Several texts hold a usable timeoutSeconds of 5, which must not be kept. The array and the
    // bare string are valid JSON but not an object at the top level. The 200000 nested brackets
    // must end in an ordinary failure and not exhaust the stack, and the last text, over 2 MiB of
    // mostly spaces, is refused for its size alone.
    const std::string cases[] = {
        "",
        R"({"http": {"timeoutSeconds": 5)",
        R"({"http": {"timeoutSeconds": 5}} trailing)",
        "{\"app\": {\"packageIdentifier\": \"caf\xe9\"}}",       // Latin-1, not UTF-8
        "{\"app\": {\"packageIdentifier\": \"\xed\xa0\x80\"}}",  // an encoded surrogate
        R"([{"http": {"timeoutSeconds": 5}}])",
        R"("just text")",
        std::string(200000, '[') + std::string(200000, ']'),
        "{\"http\": " + std::string(2 << 20, ' ') + "{}}",  // beyond the size a config has
    };
    for (const std::string& text : cases) {
        // Shortened because two of the texts are hundreds of thousands of bytes or more.
        SCOPED_TRACE(text.substr(0, 60));
        log_.Clear();
        EXPECT_FALSE(LoadText(text));
        EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(Warned({File()}));
        ExpectAllDefaults();
    }
    log_.Clear();
    EXPECT_FALSE(config_.Load(dir_.Path() / "missing.json"));
    EXPECT_TRUE(Warned({"missing.json"}));
    ExpectAllDefaults();
}

TEST_F(ConfigTest, GettersGiveTheFallbackForUnknownSettingsOrTheWrongType) {
    // No file is loaded, so the warnings counted at the end come from the getters. This key lacks
    // the final s of the real one and is therefore unknown.
    EXPECT_EQ(config_.GetInt("http.timeoutSecond", 7), 7);
    EXPECT_EQ(config_.GetString(K::kHttpMaxRedirects, "fallback"), "fallback");
    // The default is 30, a whole number, yet GetInt does not convert a floating-point setting and
    // gives the fallback. The reverse works: GetDouble accepts the integer setting below without a
    // warning, which leaves four warnings for five calls.
    EXPECT_EQ(config_.GetInt(K::kHttpTimeoutSeconds, 9), 9);
    EXPECT_TRUE(config_.GetBool(K::kAdSdkKey, true));
    EXPECT_EQ(config_.GetDouble(K::kHttpMaxRedirects), 5);  // whole numbers read as numbers
    EXPECT_EQ(log_.Count(LogLevel::Warning), 4);
}

// ---- the ad SDK key -------------------------------------------------------------------------

std::string AllLogText(const LogCapture& log) {
    // Joins lines of every level, so a search covers errors as well as warnings. The line break
    // keeps the end of one message and the start of the next from forming a false match.
    std::string all;
    for (const LogLine& line : log.Lines()) all += line.text + "\n";
    return all;
}

TEST(AdSdkKey, HasOneForm) {
    EXPECT_TRUE(IsAdSdkKey(kSdkKey));
    // The form is exactly 86 characters; the two checks after the next one try 85 and 87.
    EXPECT_TRUE(IsAdSdkKey(std::string(86, '-')));
    EXPECT_FALSE(IsAdSdkKey(kSdkKey.substr(1)));
    EXPECT_FALSE(IsAdSdkKey(kSdkKey + "a"));
    EXPECT_FALSE(IsAdSdkKey(""));
    // Letters, digits, - and _ are allowed, as in URL-safe Base64; the + and / of plain Base64 and
    // its = padding are not. Replacing one character keeps the length at 86, so only the character
    // check can refuse the key, and the null character shows that the check does not stop there.
    for (char bad : {'+', '/', '=', ' ', '.', '\0'}) {
        std::string key = kSdkKey;
        key[40] = bad;
        EXPECT_FALSE(IsAdSdkKey(key)) << bad;
    }
}

TEST_F(ConfigTest, AnSdkKeyOfAnotherFormIsAnErrorThatNeverShowsIt) {
    std::string withPlus = kSdkKey;
    withPlus[10] = '+';
    // The ü takes two bytes in UTF-8, so a length check in bytes passes and the character check
    // has to refuse the key.
    std::string withUmlaut = kSdkKey.substr(0, 84) + "ü";  // 86 bytes, 85 characters
    for (const std::string& bad : {kSdkKey.substr(0, 85), kSdkKey + "Z", withPlus, withUmlaut}) {
        log_.Clear();
        ASSERT_TRUE(LoadText(R"({"ads": {"sdkKey": ")" + bad + R"("}})"));
        EXPECT_EQ(config_.GetString(K::kAdSdkKey), "");
        // A malformed key is logged as an error, unlike other bad values, which give warnings. The
        // message names the file and the setting but not the value.
        ASSERT_EQ(log_.Count(LogLevel::Error), 1);
        const std::string error = log_.Texts(LogLevel::Error)[0];
        EXPECT_NE(error.find(File()), std::string::npos) << error;
        EXPECT_NE(error.find("ads.sdkKey"), std::string::npos) << error;
        // Looks for a piece from the start and one from the middle, so a shortened quote of the
        // key would be found too.
        EXPECT_EQ(AllLogText(log_).find(bad.substr(0, 12)), std::string::npos) << error;
        EXPECT_EQ(AllLogText(log_).find(bad.substr(50, 12)), std::string::npos) << error;
    }
}

TEST_F(ConfigTest, TheSdkKeyNeverReachesTheLogWhateverGoesWrongAroundIt) {
    const std::string key = R"(")" + kSdkKey + R"(")";
    // The key stands in a good file, beside unknown keys, inside an array, in place of its group,
    // and in texts that break off or go wrong after it, where an error message might quote the
    // text it had just read.
    const std::string files[] = {
        R"({"ads": {"sdkKey": )" + key + R"(}})",
        R"({"ads": {"sdkKey": )" + key + R"(, "other": 1}, "bogus": 2})",
        R"({"ads": {"sdkKey": [)" + key + R"(]}})",
        R"({"ads": )" + key + R"(})",
        R"({"ads": {"sdkKey": )" + key + R"(, "x": )",      // cut off after the key
        R"({"ads": {"sdkKey": ")" + kSdkKey.substr(0, 60),  // cut off inside the key
        R"({"ads": {"sdkKey": )" + key + "\xff}}",
        R"({"ads": {"sdkKey": )" + key + R"(, "n": 1e999}})",
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text.substr(0, 30));
        log_.Clear();
        // The result is not checked, because some of these texts load and others fail; only the
        // log matters here.
        LoadText(text);
        config_.GetString(K::kAdSdkKey);
        // Asking for the key as an integer is a type mismatch, which makes the getter log a
        // warning; that message must not show the value either.
        config_.GetInt(K::kAdSdkKey);
        const std::string all = AllLogText(log_);
        // Compares seven pieces of 8 characters, starting at 0, 8 and so on up to 48. It stays
        // within the first 60 characters because the text cut off inside the key holds no more.
        // Any run of 15 or more characters from the first 56 contains at least one whole piece, so
        // partial quotes are found as well.
        for (size_t at = 0; at + 8 <= 60; at += 8) {
            EXPECT_EQ(all.find(kSdkKey.substr(at, 8)), std::string::npos) << all;
        }
    }
}

}  // namespace
}  // namespace engine
