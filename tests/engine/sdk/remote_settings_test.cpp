/*
 * Drives the file-backed remote settings service through real engine frames, on files in a
 * temporary directory. A test writes the file if its case needs one, installs the service between
 * two window markers, steps frames, then compares the values read, the recorded fetch results and
 * the captured warnings. A finished fetch is recorded with its frame number, so a test can tell in
 * which frame new values arrived. The file has to be written before the frame that fetches it, and
 * the log capture has to exist before the warning is made.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/sdk/remote_settings.hpp"
#include "tests/engine/sdk/sdk_test_support.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RemoteSettingsTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return dir.Path() / "remote.json"; }
    // The install order is what makes the phase check work: the service sits between the system
    // that opens the window and the one that closes it, so a fetch completing in another phase, or
    // directly inside Fetch(), finds `open` false. The listener is added before any frame runs, so
    // the first fetch is recorded too.
    DesktopRemoteSettings& Start() {
        Install<ServicesOpen, ServicesOpen>(engine, window);
        auto& remote = Install<RemoteSettings, DesktopRemoteSettings>(engine, File());
        Install<ServicesClose, ServicesClose>(engine, window);
        remote.onFetchCompleted.Add([this](bool succeeded) {
            EXPECT_TRUE(window.open) << "fetch completed outside the Services phase";
            fetches.emplace_back(succeeded, engine.clock().frame);
        });
        return remote;
    }

    // Declared first and so destroyed last: the engine, whose service reads a file in here, goes
    // before the directory does.
    engine::testing::TempDir dir;
    Engine engine;
    ServicesWindow window;
    std::vector<std::pair<bool, int64_t>> fetches;
};

struct FileCase {
    const char* name;
    std::optional<std::string> contents;  // nullopt: no file
    bool expected;                        // GetBool("interstitials", true) after the fetch
    // A missing file still counts as a success, with defaults. A file that is not JSON, or not an
    // object, fails as a whole; one value of the wrong type does not, because it is only found
    // when GetBool asks for it.
    bool fetchSucceeds;
    std::string warning;  // after the quoted file name; empty: no warning
};

class RemoteSettingsFile : public RemoteSettingsTest,
                           public ::testing::WithParamInterface<FileCase> {};

TEST_P(RemoteSettingsFile, TheFirstFrameFetchesTheFile) {
    const FileCase& c = GetParam();
    if (c.contents) engine::testing::WriteBytes(File(), *c.contents);
    LogCapture log;
    DesktopRemoteSettings& remote = Start();
    EXPECT_TRUE(remote.GetBool("interstitials", true)) << "nothing is fetched before a frame";
    // One frame would be enough for the fetch; the other two show that it is not repeated, since
    // `fetches` must hold a single entry, for frame 1.
    engine.RunFrames(3, kFrame);

    EXPECT_THAT(fetches, ElementsAre(std::pair{c.fetchSucceeds, int64_t{1}}));
    EXPECT_EQ(remote.GetBool("interstitials", true), c.expected);
    EXPECT_EQ(remote.GetBool("interstitials", true), c.expected) << "a second read is the same";
    // The warning count below covers this read too, so an absent key has to give its default
    // silently.
    EXPECT_FALSE(remote.GetBool("missing_key", false));
    if (c.warning.empty()) {
        EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    } else {
        ASSERT_EQ(log.Count(LogLevel::Warning), 1) << "warned once, however often it is read";
        EXPECT_THAT(log.Texts(LogLevel::Warning)[0],
                    HasSubstr("remote settings: '" + File().string() + "' " + c.warning));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteSettingsFile,
    ::testing::Values(
        FileCase{"missing_file", std::nullopt, true, true, ""},
        FileCase{"value_from_file", R"({"interstitials": false, "other": 3})", false, true, ""},
        FileCase{"not_json", R"({"interstitials": fal)", true, false, "is not valid JSON"},
        FileCase{"not_an_object", "[false]", true, false,
                 "holds array, not an object of settings; using defaults"},
        FileCase{"not_a_bool", R"({"interstitials": "no"})", true, true,
                 "key 'interstitials' is \"no\", not true or false; using the default true"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteSettingsTest, FetchReadsTheFileAgainInALaterFrame) {
    engine::testing::WriteBytes(File(), R"({"interstitials": false})");
    DesktopRemoteSettings& remote = Start();
    engine.Step(kFrame);
    ASSERT_FALSE(remote.GetBool("interstitials", true));

    engine::testing::WriteBytes(File(), R"({"interstitials": true})");
    remote.Fetch();
    EXPECT_FALSE(remote.GetBool("interstitials", false)) << "values change when the fetch ends";
    engine.Step(kFrame);
    // The default is the opposite of the value written, so true can only come from the second
    // reading of the file.
    EXPECT_TRUE(remote.GetBool("interstitials", false));
    EXPECT_THAT(fetches, ElementsAre(std::pair{true, int64_t{1}}, std::pair{true, int64_t{2}}));
}

// Remote settings are a handful of switches: a file over the cap is not read, and the
// warning names the file and the cap.
TEST_F(RemoteSettingsTest, AFileOverTheCapIsNotReadAndTheWarningNamesTheCap) {
    const std::string values = R"({"interstitials": false})";
    // Spaces after the object are valid JSON, so size is the only ground for refusal: 24 bytes of
    // values and 65536 spaces make 65560.
    engine::testing::WriteBytes(File(), values + std::string(64 * 1024, ' '));
    LogCapture log;
    DesktopRemoteSettings& remote = Start();
    engine.Step(kFrame);
    EXPECT_TRUE(remote.GetBool("interstitials", true));
    EXPECT_THAT(fetches, ElementsAre(std::pair{false, int64_t{1}}));
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre("remote settings: cannot read '" + File().string() +
                            "': it is larger than 65536 bytes, the cap for a remote settings "
                            "file; using defaults"));

    // Now 24 + 65512 = 65536 bytes, exactly the cap, which is still read.
    engine::testing::WriteBytes(File(), values + std::string(64 * 1024 - values.size(), ' '));
    remote.Fetch();
    engine.Step(kFrame);
    EXPECT_FALSE(remote.GetBool("interstitials", true));
}

TEST_F(RemoteSettingsTest, BadBytesAreEscapedInWarnings) {
    engine::testing::WriteBytes(File(), "{\"interstitials\": \"\x01\xff\"}");
    LogCapture log;
    DesktopRemoteSettings& remote = Start();
    engine.Step(kFrame);
    // Here the control characters are spelled as JSON escapes, which the raw literal leaves for
    // the parser. The file is valid, and the bytes appear only once a decoded key or value is
    // quoted in a warning.
    engine::testing::WriteBytes(File(), R"({"interstitials": "\u0007\u001b[2J", "k\u0001": 1})");
    remote.Fetch();
    engine.Step(kFrame);
    remote.GetBool("interstitials", true);
    remote.GetBool("k\x01", true);
    const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 3u);
    for (const std::string& warning : warnings) {
        SCOPED_TRACE(warning);
        for (char raw : {'\x01', '\xff', '\x07', '\x1b'}) {
            EXPECT_EQ(warning.find(raw), std::string::npos) << int(raw);
        }
    }
    EXPECT_THAT(warnings[0], HasSubstr("is not valid JSON"));
    EXPECT_THAT(warnings[1], HasSubstr("key 'interstitials' is"));
    EXPECT_THAT(warnings[2], HasSubstr("key 'k\\x01' is 1"));
}

}  // namespace
}  // namespace engine::test
