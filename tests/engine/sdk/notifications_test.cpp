/*
 * Checks that DesktopNotifications keeps its channels and pending notifications in
 * notifications.json across restarts. A test usually registers a channel, sends to it, and then
 * builds another instance on the same directory to see what was stored. Registering comes first
 * because Send refuses an unknown channel. Other tests put a file in place before building the
 * service, to see how damaged contents are reported, kept aside and replaced. File bytes, file
 * modes and captured warnings are compared as well as the lists the service returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/sdk/notifications.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The channel most tests send to. Its id, "daily", must match the channel argument given to Send.
const NotificationChannel kDaily{"daily", "Daily rewards", NotificationImportance::High,
                                 "Your daily chest is ready"};

// Fills the fields the tests share and leaves repeatIntervalSeconds unset, which means a
// notification that fires once; tests that need a repeating one set it afterwards.
Notification Reminder(std::string title, int64_t fireTime) {
    Notification n;
    n.title = std::move(title);
    n.text = "Come back and run!";
    n.smallIcon = "icon_small";
    n.largeIcon = "icon_large";
    n.fireTimeUtcSeconds = fireTime;
    return n;
}

// The service is left to the tests, because several of them build more than one on the same
// directory or write the file first.
class DesktopNotificationsTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return dir.Path() / "notifications.json"; }

    engine::testing::TempDir dir;
    Engine engine;
};

// What is scheduled is the player's own business: after any change the file is readable by its
// owner alone, whatever mode the file, or a temporary one left by a crash, had before.
TEST_F(DesktopNotificationsTest, TheFileEndsPrivateAfterEveryWrite) {
    const std::filesystem::path temporary = File().string() + ".tmp";
    {
        DesktopNotifications first(engine, dir.Path());
        first.RegisterChannel(kDaily);
        EXPECT_EQ(engine::testing::ModeOf(File()), 0600u);
    }
    engine::testing::WriteBytes(temporary, "left by a crash");
    // Opens both files to everyone, so the private mode checked below has to come from the next
    // write and can't be left over from the first one.
    for (const std::filesystem::path& file : {File(), temporary}) {
        std::filesystem::permissions(file, std::filesystem::perms::all);
    }
    DesktopNotifications second(engine, dir.Path());
    EXPECT_THAT(second.Channels(), ElementsAre(kDaily));
    // The id is 1 because the first instance registered a channel but sent nothing.
    EXPECT_EQ(second.Send(Reminder("Chest ready", 1'900'000'000), "daily"), 1);
    EXPECT_EQ(engine::testing::ModeOf(File()), 0600u);
    EXPECT_FALSE(std::filesystem::exists(temporary));

    // Widened again so that CancelAll has to restore the mode by its own write, and doesn't pass
    // on the mode left by Send.
    std::filesystem::permissions(File(), std::filesystem::perms(0644));
    second.CancelAll();
    EXPECT_EQ(engine::testing::ModeOf(File()), 0600u);
    // A new instance reads the file, which shows that the cancellation was stored and not just
    // applied in memory.
    EXPECT_THAT(DesktopNotifications(engine, dir.Path()).ListPending(), IsEmpty());
}

TEST_F(DesktopNotificationsTest, PendingNotificationsAndChannelsSurviveARestart) {
    Notification daily = Reminder("Chest ready", 1'900'000'000);
    // One notification repeats and the other doesn't, so both states of the optional field go
    // through the file.
    daily.repeatIntervalSeconds = 86'400;
    const Notification once = Reminder("Café \"run\" ✓", 1'900'003'600);
    std::vector<PendingNotification> sent;
    {
        DesktopNotifications first(engine, dir.Path());
        first.RegisterChannel(kDaily);
        EXPECT_EQ(first.Send(daily, "daily"), 1);
        EXPECT_EQ(first.Send(once, "daily"), 2);
        sent = first.ListPending();
    }
    EXPECT_THAT(sent, ElementsAre(PendingNotification{1, "daily", daily},
                                  PendingNotification{2, "daily", once}));
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));

    DesktopNotifications second(engine, dir.Path());
    EXPECT_EQ(second.ListPending(), sent);
    EXPECT_THAT(second.Channels(), ElementsAre(kDaily));
    second.CancelAll();
    // Ids 1 and 2 were given before the restart and nothing is pending now. An id worked out from
    // the pending list would start again at 1, so the counter itself has to be stored.
    EXPECT_EQ(second.Send(once, "daily"), 3) << "ids are not reused after a restart";
    // Empties the list once more so the third instance can show that channels remain when nothing
    // is pending.
    second.CancelAll();

    DesktopNotifications third(engine, dir.Path());
    EXPECT_THAT(third.ListPending(), IsEmpty());
    EXPECT_THAT(third.Channels(), ElementsAre(kDaily)) << "cancelling keeps the channels";
}

// Earlier versions wrote the file with nlohmann's ordered JSON; the file is the same byte for
// byte, so either version reads what the other wrote, and bytes that are not UTF-8 are stored
// as U+FFFD as they always were.
TEST_F(DesktopNotificationsTest, TheFileIsWrittenAsEarlierVersionsWroteIt) {
    // Covers quotes, a tab, the control character 01 and two whole three-byte characters in one
    // title.
    Notification daily =
        Reminder("Chest \"ready\"\tnow\x01 \xE5\x85\xB3\xE5\x8D\xA1", 1'900'000'000);
    daily.repeatIntervalSeconds = 86'400;
    // E5 85 is the start of a three-byte character with its last byte absent. The fire time of -5
    // shows that negative times are stored as given.
    Notification broken = Reminder("half a character: \xE5\x85", -5);
    broken.largeIcon = "";
    {
        DesktopNotifications first(engine, dir.Path());
        first.RegisterChannel(kDaily);
        first.RegisterChannel({"quiet\\one", "", NotificationImportance::Min, "line\nbreak"});
        ASSERT_EQ(first.Send(daily, "daily"), 1);
        ASSERT_EQ(first.Send(broken, "quiet\\one"), 2);
    }
    using Ordered = nlohmann::ordered_json;
    // Lists the fields in file order, which Ordered preserves. The repeatSeconds field comes last
    // and appears only when an interval is set, so a one-time notification has no such key.
    const auto entry = [](int id, const std::string& channel, const Notification& n) {
        Ordered e{{"id", id},
                  {"channel", channel},
                  {"title", n.title},
                  {"text", n.text},
                  {"smallIcon", n.smallIcon},
                  {"largeIcon", n.largeIcon},
                  {"fireTime", n.fireTimeUtcSeconds}};
        if (n.repeatIntervalSeconds) e["repeatSeconds"] = *n.repeatIntervalSeconds;
        return e;
    };
    Ordered earlier;
    // Ids 1 and 2 have been handed out, so the stored counter is 3.
    earlier["nextId"] = 3;
    earlier["channels"] = Ordered::array({Ordered{{"id", "daily"},
                                                  {"name", kDaily.name},
                                                  {"importance", "high"},
                                                  {"description", kDaily.description}},
                                          Ordered{{"id", "quiet\\one"},
                                                  {"name", ""},
                                                  {"importance", "min"},
                                                  {"description", "line\nbreak"}}});
    earlier["pending"] = Ordered::array({entry(1, "daily", daily), entry(2, "quiet\\one", broken)});
    // Indent 2 spreads the JSON over several lines, and the file ends with one newline that dump
    // doesn't add.
    EXPECT_EQ(engine::testing::ReadBytes(File()),
              earlier.dump(2, ' ', false, Ordered::error_handler_t::replace) + "\n");

    DesktopNotifications second(engine, dir.Path());
    // EF BF BD is U+FFFD. The original bytes were replaced on writing, so what comes back differs
    // from what was sent; both stray bytes become a single replacement character.
    broken.title = "half a character: \xEF\xBF\xBD";
    EXPECT_THAT(second.ListPending(), ElementsAre(PendingNotification{1, "daily", daily},
                                                  PendingNotification{2, "quiet\\one", broken}));
}

TEST_F(DesktopNotificationsTest, SendingToAnUnknownChannelIsRefusedWithAWarning) {
    DesktopNotifications notifications(engine, dir.Path());
    LogCapture log;
    // An id of 0 means refused; accepted notifications in these tests get ids from 1 upwards.
    EXPECT_EQ(notifications.Send(Reminder("Chest ready", 1), "weekly"), 0);
    EXPECT_THAT(notifications.ListPending(), IsEmpty());
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre("notifications: Send \"Chest ready\" to channel 'weekly', which is not "
                            "registered; notification dropped"));
}

// The pendingLeft field is the number of entries that should survive the load, which is above zero
// when one bad entry sits beside a good one.
struct CorruptCase {
    const char* name;
    std::string contents;
    std::string problem;  // in the warning, after the file name
    size_t pendingLeft;
};

class CorruptNotifications : public DesktopNotificationsTest,
                             public ::testing::WithParamInterface<CorruptCase> {};

// Goes through a whole recovery: load the bad file, keep a copy, use the service, then load what
// it wrote.
TEST_P(CorruptNotifications, ABadFileGivesAWarningAKeptCopyAndAWorkingService) {
    const CorruptCase& c = GetParam();
    engine::testing::WriteBytes(File(), c.contents);
    LogCapture log;
    {
        DesktopNotifications notifications(engine, dir.Path());
        EXPECT_EQ(notifications.ListPending().size(), c.pendingLeft);
        ASSERT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_THAT(log.Texts(LogLevel::Warning)[0],
                    HasSubstr("notifications: '" + File().string() + "' " + c.problem));
        // The copy must hold the original bytes exactly, even where part of the contents could be
        // read.
        EXPECT_EQ(engine::testing::ReadBytes(File().string() + ".bad"), c.contents);

        // Registering is needed in the cases where no channel could be loaded; without it the Send
        // below would return 0.
        notifications.RegisterChannel(kDaily);
        // Checks for a positive id and not an exact one, since the next id may depend on which
        // entries were loaded.
        EXPECT_GT(notifications.Send(Reminder("After repair", 5), "daily"), 0);
    }
    // Drops the first warning, so the count below belongs to the second load alone and shows that
    // the rewritten file is sound.
    log.Clear();
    DesktopNotifications reread(engine, dir.Path());
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // The entries that survived the bad file plus the one just sent, which must come last.
    ASSERT_EQ(reread.ListPending().size(), c.pendingLeft + 1);
    EXPECT_EQ(reread.ListPending().back().notification.title, "After repair");
}

// The bad-field case loses its first entry and keeps id 2, so one is left. The last case is valid
// JSON followed by 256 * 1024 = 262144 spaces; its 14 bytes of JSON take it over the cap, so size
// alone is the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptNotifications,
    ::testing::Values(
        CorruptCase{"empty", "", "is not valid JSON", 0},
        CorruptCase{"cut_short", R"({"pending":[{"id":1,)", "is not valid JSON", 0},
        CorruptCase{"not_an_object", "[1,2]", "holds array, not an object", 0},
        CorruptCase{"pending_not_a_list", R"({"pending":5})", "field 'pending' is 5, not a list",
                    0},
        CorruptCase{"entry_with_bad_field",
                    R"({"channels":[{"id":"daily"}],"pending":[
                        {"id":1,"channel":"daily","fireTime":"soon"},
                        {"id":2,"channel":"daily","fireTime":100}]})",
                    "pending[0] field 'fireTime' is \"soon\", not a whole number; entry skipped",
                    1},
        CorruptCase{"entry_without_id", R"({"pending":[{"channel":"daily","fireTime":100}]})",
                    "pending[0] has no field 'id'; entry skipped", 0},
        // Read no further than the cap: the file is refused whole, and kept aside.
        CorruptCase{"over_the_cap", R"({"pending":[]})" + std::string(256 * 1024, ' '),
                    "is larger than 262144 bytes, the cap for a notifications file, and was "
                    "not read; starting with no pending notifications",
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

// Warnings reach terminals and log files: control characters and bytes that are not UTF-8,
// whether in the file or in what the game sends, are shown escaped and never written raw.
TEST_F(DesktopNotificationsTest, BadBytesAreEscapedInWarnings) {
    // Captures across both loads and both calls; the four warnings are then checked in the order
    // they were caused.
    LogCapture log;
    engine::testing::WriteBytes(File(), "{\"pending\": [\"\x01\xff\"]}");
    // Built and destroyed at once: loading the file gives the first warning, and the file is then
    // replaced for the next load.
    DesktopNotifications(engine, dir.Path());
    engine::testing::WriteBytes(
        File(), R"({"channels": [{"id": "daily", "importance": "lo\u0007ud\u001b[2J"}]})");
    DesktopNotifications notifications(engine, dir.Path());
    EXPECT_EQ(notifications.Send(Reminder("Chest\x01\xff", 1), "we\nekly"), 0);
    notifications.RegisterChannel({"", "Name\x1b\xfe", NotificationImportance::Low, ""});

    const std::vector<std::string> warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 4u);
    for (const std::string& warning : warnings) {
        SCOPED_TRACE(warning);
        // Each of these bytes was present in the file, once parsed, or in an argument. The failure
        // message prints the byte as a number, since the raw character would be unreadable.
        for (char raw : {'\x01', '\xff', '\x07', '\x1b', '\n', '\xfe'}) {
            EXPECT_EQ(warning.find(raw), std::string::npos) << int(raw);
        }
    }
    EXPECT_THAT(warnings[0], HasSubstr("is not valid JSON"));
    EXPECT_THAT(warnings[1], HasSubstr(R"("lo\x07ud\x1b[2J")"));
    EXPECT_THAT(warnings[2], HasSubstr(R"(Send "Chest\x01\xff" to channel 'we\x0aekly')"));
    EXPECT_THAT(warnings[3], HasSubstr(R"("Name\x1b\xfe")"));
}

}  // namespace
}  // namespace engine::test
