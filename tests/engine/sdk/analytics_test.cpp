/*
 * Checks how DesktopAnalytics turns logged events into lines of analytics.jsonl. Most tests log
 * through a service built on a temporary directory, then read the file back from disk and compare
 * it with the expected JSON, file mode or size, while a LogCapture collects the warnings. The file
 * outlives the service object, so several tests build a second instance on the same directory to
 * stand for a restart. The last suite takes another path: it installs a service into an Engine,
 * runs frames, and records in which frame the dependency callback arrives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/sdk/analytics.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "tests/engine/sdk/sdk_test_support.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::json;

// Wall-clock time since the epoch, used to bracket the "time" fields. It reads the system clock,
// so a clock set back during the test would break the ordering checks.
int64_t UtcMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Opens the file afresh on each call, so it sees what has reached the file, not what a service may
// still hold in memory. A last piece without a newline counts as a line, and a file that can't be
// opened gives an empty vector.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test its own directory and engine. Nothing is logged here, so a test can put a file
// in place before it builds the service.
class DesktopAnalyticsTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return dir.Path() / "analytics.jsonl"; }

    engine::testing::TempDir dir;
    Engine engine;
};

TEST_F(DesktopAnalyticsTest, EachEventIsOneFlushedJsonLineWithItsParametersInOrder) {
    const int64_t before = UtcMillis();
    {
        // The inner scope destroys this instance before the second one opens the same file, as a
        // restart would.
        DesktopAnalytics analytics(engine, dir.Path());
        analytics.LogEvent(Analytics::kEventAppOpen);
        EXPECT_EQ(ReadLines(File()).size(), 1u) << "an event must be on disk once logged";
        analytics.SetUserId("player-7");
        analytics.LogEvent(Analytics::kEventLevelStart, Analytics::kParameterLevelName, "forest");
        EXPECT_EQ(ReadLines(File()).size(), 2u);
    }
    DesktopAnalytics reopened(engine, dir.Path());
    // Mixes texts and numbers, with level_name second, so that a service that sorted or grouped
    // its parameters would fail the array comparison below.
    reopened.LogEvent(Analytics::kEventLevelEnd, {{"result", "win"},
                                                  {Analytics::kParameterLevelName, "forest"},
                                                  {"score", 1250.5},
                                                  {"attempts", 3.0}});
    const int64_t after = UtcMillis();

    const std::vector<std::string> lines = ReadLines(File());
    ASSERT_EQ(lines.size(), 3u) << "a reopened file is appended to";
    std::vector<Json> events;
    for (const std::string& line : lines) events.push_back(Json::parse(line));

    EXPECT_EQ(events[0]["event"], "app_open");
    EXPECT_EQ(events[0]["params"], Json::array());
    EXPECT_TRUE(events[0]["user"].is_null());

    EXPECT_EQ(events[1]["event"], "level_start");
    EXPECT_EQ(events[1]["params"], Json::parse(R"([{"name":"level_name","text":"forest"}])"));
    EXPECT_EQ(events[1]["user"], "player-7");

    EXPECT_EQ(events[2]["event"], "level_end");
    EXPECT_EQ(events[2]["params"], Json::parse(R"([{"name":"result","text":"win"},
                                                   {"name":"level_name","text":"forest"},
                                                   {"name":"score","number":1250.5},
                                                   {"name":"attempts","number":3.0}])"));
    EXPECT_TRUE(events[2]["user"].is_null()) << "the user id belongs to the instance that set it";

    // The times must form a rising chain: before <= first <= second <= third <= after. Equal
    // values pass, because several events can fall in the same millisecond.
    int64_t previous = before;
    for (const Json& event : events) {
        const int64_t time = event["time"].get<int64_t>();
        EXPECT_GE(time, previous);
        EXPECT_LE(time, after);
        previous = time;
    }
    // This looks at the raw text because Json keeps object keys sorted, so the parsed events can't
    // show which field was written first.
    EXPECT_EQ(lines[0].rfind(R"({"time":)", 0), 0u) << "fields keep their documented order";
}

// Earlier versions wrote each line with nlohmann's ordered JSON: the lines are the same byte for
// byte, floats in the same digits, texts escaped alike and bytes that are not UTF-8 as U+FFFD.
TEST_F(DesktopAnalyticsTest, ALineIsWrittenAsEarlierVersionsWroteIt) {
    DesktopAnalytics analytics(engine, dir.Path());
    analytics.SetUserId("p\"7\"");
    // The text holds a tab to escape, one whole three-byte character (E5 85 B3) that must stay as
    // it is, and a lone lead byte E5 that must become U+FFFD. The numbers cover a fraction without
    // an exact binary form, a large and a small exponent, and a whole value.
    const std::vector<AnalyticsParameter> parameters = {{"text", "tab\there \xE5\x85\xB3 \xE5"},
                                                        {"fraction", 0.1f},
                                                        {"big", 3.5e12f},
                                                        {"small", -1.25e-7f},
                                                        {"whole", 3.0f}};
    analytics.LogEvent("level_end", parameters);
    const std::vector<std::string> lines = ReadLines(File());
    ASSERT_EQ(lines.size(), 1u);

    using Ordered = nlohmann::ordered_json;
    Ordered earlier;
    // The time can't be known beforehand, so it is copied from the line under test. The comparison
    // below therefore proves its place and format, not its value.
    earlier["time"] = Json::parse(lines[0])["time"].get<int64_t>();
    earlier["event"] = "level_end";
    earlier["params"] = Ordered::array();
    for (const AnalyticsParameter& p : parameters) {
        // Ordered keeps keys in insertion order, so the sequence of assignments here is part of
        // what is compared.
        Ordered parameter;
        parameter["name"] = p.name;
        if (p.IsText()) {
            parameter["text"] = p.Text();
        } else {
            parameter["number"] = p.Number();
        }
        earlier["params"].push_back(parameter);
    }
    earlier["user"] = "p\"7\"";
    // Indent -1 puts the object on one line, and false leaves valid UTF-8 unescaped. The replace
    // handler is needed because the default one throws on the lone E5 byte.
    EXPECT_EQ(lines[0], earlier.dump(-1, ' ', false, Ordered::error_handler_t::replace));
}

TEST_F(DesktopAnalyticsTest, TheFileCarriesTheUserIdSoOnlyItsOwnerMayReadIt) {
    {
        DesktopAnalytics analytics(engine, dir.Path());
        analytics.SetUserId("player-7");
        analytics.LogEvent(Analytics::kEventAppOpen);
    }
    // 0600 is read and write for the owner and nothing for group or others.
    EXPECT_EQ(engine::testing::ModeOf(File()), 0600u);

    // A file left readable by an earlier version is narrowed when it is next written to.
    ::chmod(File().c_str(), 0644);
    DesktopAnalytics reopened(engine, dir.Path());
    reopened.LogEvent(Analytics::kEventAppOpen);
    EXPECT_EQ(engine::testing::ModeOf(File()), 0600u);
    EXPECT_EQ(ReadLines(File()).size(), 2u);
}

// A full disk (a file-size limit on this process): events that do not fit are left out whole,
// with one warning, and the first event after space is freed starts a line of its own.
TEST_F(DesktopAnalyticsTest, AFullDiskLosesWholeEventsNeverHalfLines) {
    // The first event is logged before the limit applies, which opens the file and gives a known
    // good size to compare with.
    DesktopAnalytics analytics(engine, dir.Path());
    analytics.LogEvent(Analytics::kEventAppOpen);
    const auto size = std::filesystem::file_size(File());
    LogCapture log;
    {
        // Leaves room for 20 more bytes, which is less than one event line, so a write could
        // succeed in part. The limit ends with this scope, and the "desert" event below then has
        // room.
        engine::testing::FileSizeLimit full(size + 20);
        analytics.LogEvent(Analytics::kEventLevelStart, Analytics::kParameterLevelName, "forest");
        analytics.LogEvent(Analytics::kEventLevelEnd, Analytics::kParameterLevelName, "forest");
    }
    // An unchanged size shows that no part of either lost event stayed behind.
    EXPECT_EQ(std::filesystem::file_size(File()), size);
    analytics.LogEvent(Analytics::kEventLevelStart, Analytics::kParameterLevelName, "desert");

    // Two events were lost but one warning is expected, and it names the first of them,
    // level_start.
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_THAT(log.Texts(LogLevel::Warning)[0],
                HasSubstr("analytics: event 'level_start' is not recorded: cannot append to '" +
                          File().string() + "'"));
    EXPECT_TRUE(log.Contains(LogLevel::Info,
                             "analytics: events are recorded again in '" + File().string() + "'"));
    const std::vector<std::string> lines = ReadLines(File());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Json::parse(lines[0])["event"], "app_open");
    EXPECT_EQ(Json::parse(lines[1])["params"][0]["text"], "desert");
}

TEST_F(DesktopAnalyticsTest, AHalfLineLeftByACrashIsCutBeforeTheNextEvent) {
    // The first line is complete with its newline; the second stops inside a key, as if the
    // process had died while writing.
    engine::testing::WriteBytes(File(), "{\"time\":1,\"event\":\"app_open\"}\n{\"time\":2,\"ev");
    // Capturing starts before the service is built, so the warning counts whether it comes from
    // the constructor or from LogEvent.
    LogCapture log;
    DesktopAnalytics analytics(engine, dir.Path());
    analytics.LogEvent(Analytics::kEventAppOpen);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    const std::vector<std::string> lines = ReadLines(File());
    // The whole old line survives and the new event takes the place of the fragment. Without the
    // cut, the two would share a line that doesn't parse.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Json::parse(lines[0])["time"], 1);
    EXPECT_EQ(Json::parse(lines[1])["event"], "app_open");
}

// One event to log and the exact warnings it should give; an empty list means that none may
// appear.
struct NameCase {
    const char* name;
    std::string event;
    std::vector<AnalyticsParameter> parameters;
    std::vector<std::string> warnings;
};

// Joins the file fixture with the case parameter, so each case starts from an empty directory.
class AnalyticsNames : public DesktopAnalyticsTest,
                       public ::testing::WithParamInterface<NameCase> {};

TEST_P(AnalyticsNames, NamesThePhoneWouldRejectAreWarnedAboutAndStillWritten) {
    const NameCase& c = GetParam();
    DesktopAnalytics analytics(engine, dir.Path());
    LogCapture log;
    analytics.LogEvent(c.event, c.parameters);
    EXPECT_EQ(log.Texts(LogLevel::Warning), c.warnings);
    // A warning must not drop the event: one line is expected for valid and invalid names alike,
    // with the name unchanged.
    ASSERT_EQ(ReadLines(File()).size(), 1u);
    EXPECT_EQ(Json::parse(ReadLines(File())[0])["event"], c.event);
}

// The shared ending of the name warnings. The not_a_number case leaves it out, since there the
// name is valid and the value is at fault.
const std::string kRule =
    ": use letters, digits and '_', start with a letter, at most 40 characters";

// The cases break one rule at a time. Forty-one letters are one over the limit of 40, and an empty
// parameter name shows that parameters follow the same rule as events. The name field becomes part
// of the test name, so it must hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyticsNames,
    ::testing::Values(
        NameCase{"valid", "level_end", {{"level_name", "a"}}, {}},
        NameCase{
            "space", "level end", {}, {"analytics: event name 'level end' is not valid" + kRule}},
        NameCase{"starts_with_digit",
                 "1st_win",
                 {},
                 {"analytics: event name '1st_win' is not valid" + kRule}},
        NameCase{"forty_one_characters",
                 std::string(41, 'a'),
                 {},
                 {"analytics: event name '" + std::string(41, 'a') + "' is not valid" + kRule}},
        NameCase{"empty_parameter_name",
                 "level_end",
                 {{"", "x"}},
                 {"analytics: event 'level_end' parameter name '' is not valid" + kRule}},
        NameCase{"not_a_number",
                 "level_end",
                 {{"score", NAN}},
                 {"analytics: event 'level_end' parameter 'score' is nan, not a finite number; "
                  "written as null"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopAnalyticsTest, AFileThatCannotBeOpenedIsReportedOnceAndEventsAreDropped) {
    // A regular file where the directory should be.
    engine::testing::WriteBytes(dir.Path() / "blocked", "");
    // The path given as the directory is a regular file, so opening analytics.jsonl beneath it
    // fails. The second LogEvent must fail quietly, or the warning count would be 2.
    DesktopAnalytics analytics(engine, dir.Path() / "blocked");
    LogCapture log;
    analytics.LogEvent(Analytics::kEventAppOpen);
    analytics.LogEvent(Analytics::kEventAppOpen);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_THAT(log.Texts(LogLevel::Warning)[0],
                HasSubstr("analytics: cannot open '" +
                          (dir.Path() / "blocked" / "analytics.jsonl").string() + "'"));
}

// The scripted status is used only when desktop is false; the desktop service has to reach the
// expected status by itself.
struct DependencyCase {
    const char* name;
    bool desktop;
    DependencyStatus scripted;
    DependencyStatus expected;
};

class AnalyticsDependencies : public ::testing::TestWithParam<DependencyCase> {};

// The service is installed between ServicesOpen and ServicesClose, and the callback expects
// window.open to be true. Installing it outside that pair would change what the test proves.
TEST_P(AnalyticsDependencies, TheCheckAnswersInTheServicesPhaseOfTheNextFrame) {
    const DependencyCase& c = GetParam();
    engine::testing::TempDir dir;
    Engine engine;
    ServicesWindow window;
    Install<ServicesOpen, ServicesOpen>(engine, window);
    Analytics* analytics = nullptr;
    if (c.desktop) {
        analytics = &Install<Analytics, DesktopAnalytics>(engine, dir.Path());
    } else {
        auto& double_ = Install<Analytics, RecordingAnalytics>(engine);
        double_.dependencyStatus = c.scripted;
        analytics = &double_;
    }
    Install<ServicesClose, ServicesClose>(engine, window);

    std::vector<std::pair<DependencyStatus, int64_t>> answers;
    // The callback keeps references to locals of this test, so they must stay alive until the
    // frames have run.
    analytics->CheckDependencies([&](DependencyStatus status) {
        EXPECT_TRUE(window.open);
        answers.emplace_back(status, engine.clock().frame);
    });
    // Still empty here: the answer must not arrive inside the call itself.
    EXPECT_TRUE(answers.empty());
    // The answer is due in frame 1. The two further frames would show a callback that is repeated,
    // because ElementsAre accepts exactly one entry.
    engine.RunFrames(3, kFrame);
    EXPECT_THAT(answers, ElementsAre(std::pair{c.expected, int64_t{1}}));
    EXPECT_FALSE(analytics->DefaultApp().name.empty());
}

// The double is scripted with a status other than Available, so a pass shows that the script
// reaches the callback.
INSTANTIATE_TEST_SUITE_P(
    Services, AnalyticsDependencies,
    ::testing::Values(DependencyCase{"desktop", true, DependencyStatus::Available,
                                     DependencyStatus::Available},
                      DependencyCase{"double", false, DependencyStatus::UnavailableUpdateRequired,
                                     DependencyStatus::UnavailableUpdateRequired}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test
