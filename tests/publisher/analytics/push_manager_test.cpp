/*
 * Runs PushManager against a wall clock set by hand in the Berlin zone and checks what reaches the
 * notification service. In the fixture that service is a recording one, so a test sets the local
 * time, calls RequestAutho() and reads back what was sent and what is still pending. Fire times
 * come as UTC seconds and are turned into local calendar time before they are compared. Two tests
 * do without the fixture: one installs no service, the other keeps its reminders in a directory
 * that outlives several engines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "publisher/analytics/push_manager.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/publisher/analytics/analytics_test_support.hpp"

namespace analytics_test {
namespace {

// The weekday is cleared so that equality with a Local(...) value rests on date and time alone.
engine::CalendarTime LocalCalendarOf(int64_t utcSeconds) {
    engine::CalendarTime time = engine::WallClock::LocalCalendar(utcSeconds);
    time.weekday = 0;
    return time;
}

class PushManagerTest : public ::testing::Test {
  protected:
    PushManager& CreateManager() {
        return *engine_.CreateObject("Managers")->AddComponent<PushManager>();
    }

    // Members are built in this order and destroyed in reverse: the zone is in force before the
    // engine starts, and engine_ must exist before the service is installed into it.
    ScopedTimeZone zone_{kBerlin};
    engine::Engine engine_;
    engine::RecordingNotifications& notifications_ =
        Install<engine::Notifications, engine::RecordingNotifications>(engine_);
};

TEST_F(PushManagerTest, TwoRequestsLeaveOneReminderDueADayLessAnHourAfterTheSecond) {
    PushManager& push = CreateManager();
    ASSERT_EQ(PushManager::instance.Get(), &push);

    SetLocalNow(Local(2024, 3, 5, 20, 0, 0));
    push.RequestAutho();
    SetLocalNow(Local(2024, 3, 5, 20, 1, 0));
    push.RequestAutho();

    // Had the cancel come after the send, nothing would be pending; one entry with the last sent
    // id shows that the second request cleared the first before it scheduled its own.
    EXPECT_EQ(notifications_.cancelAllCalls, 2);
    ASSERT_EQ(notifications_.sent.size(), 2u);
    ASSERT_EQ(notifications_.pending.size(), 1u);
    const engine::PendingNotification& pending = notifications_.pending.front();
    EXPECT_EQ(pending.id, notifications_.sent.back().id);
    EXPECT_EQ(pending.channelId, "channel_1");
    // 20:01 plus a day less an hour is 19:01 on 6 March; the first request alone would give 19:00.
    EXPECT_EQ(LocalCalendarOf(pending.notification.fireTimeUtcSeconds),
              Local(2024, 3, 6, 19, 1, 0));

    engine::Notification expected;
    expected.title = "Brovik!";
    expected.text = "Size doesn't matter!";
    expected.largeIcon = "icon_0";
    expected.fireTimeUtcSeconds = pending.notification.fireTimeUtcSeconds;
    EXPECT_EQ(pending.notification, expected) << "no small icon and no repeat";

    const engine::NotificationChannel channel{"channel_1", "Default Channel",
                                              engine::NotificationImportance::Default,
                                              "Generic notifications"};
    ASSERT_EQ(notifications_.channels.size(), 2u);
    EXPECT_EQ(notifications_.channels.back(), channel);
}

TEST_F(PushManagerTest, TheReminderComesAnHourEarlierOnTheNextDaysClock) {
    struct Case {
        const char* what;
        engine::CalendarTime start;
        engine::CalendarTime due;
    };
    // The wall clock decides, not a fixed 23 hours: from 20:00 on 30 March to 19:00 the next day
    // 22 hours pass, and from 20:00 on 26 October it is 24.
    const Case cases[] = {
        {"plain day", Local(2024, 3, 5, 20, 0, 0), Local(2024, 3, 6, 19, 0, 0)},
        {"over new year", Local(2024, 12, 31, 23, 30, 0), Local(2025, 1, 1, 22, 30, 0)},
        {"clocks go forward", Local(2024, 3, 30, 20, 0, 0), Local(2024, 3, 31, 19, 0, 0)},
        {"clocks go back", Local(2024, 10, 26, 20, 0, 0), Local(2024, 10, 27, 19, 0, 0)},
    };
    PushManager& push = CreateManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLocalNow(c.start);
        push.RequestAutho();
        ASSERT_EQ(notifications_.pending.size(), 1u);
        EXPECT_EQ(LocalCalendarOf(notifications_.pending.front().notification.fireTimeUtcSeconds),
                  c.due);
    }
}

TEST_F(PushManagerTest, ASecondManagerStaysButIsNeverTheInstance) {
    PushManager& first = CreateManager();
    PushManager& second = CreateManager();
    engine_.Step(1.0f / 60);
    EXPECT_EQ(PushManager::instance.Get(), &first);
    EXPECT_FALSE(second.IsDestroyed());
}

TEST(PushManagerWithoutServiceTest, ARequestOnlyWarns) {
    engine::Engine engine;
    PushManager* push = engine.CreateObject("Managers")->AddComponent<PushManager>();
    engine::LogCapture log;
    push->RequestAutho();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "PushManager: no notification service installed; no reminder is set"));
}

TEST(PushManagerDesktopTest, OnlyTheLatestReminderIsStillPendingAfterARestart) {
    ScopedTimeZone zone(kBerlin);
    engine::testing::TempDir dir;
    int64_t due = 0;
    // Each pass is one application run: its engine and service are gone at the closing brace,
    // while dir keeps the files. The second pass leaves due at 19:00 on 7 March.
    for (int start = 0; start < 2; ++start) {
        engine::Engine engine;
        engine.SetService<engine::Notifications>(
            std::make_unique<engine::DesktopNotifications>(engine, dir.Path()));
        SetLocalNow(Local(2024, 3, 5 + start, 20, 0, 0));
        engine.CreateObject("Managers")->AddComponent<PushManager>()->RequestAutho();
        due = UtcSecondsAtLocal(Local(2024, 3, 6 + start, 19, 0, 0));
    }
    engine::Engine engine;
    engine::DesktopNotifications reopened(engine, dir.Path());
    ASSERT_EQ(reopened.ListPending().size(), 1u);
    EXPECT_EQ(reopened.ListPending().front().channelId, "channel_1");
    EXPECT_EQ(reopened.ListPending().front().notification.fireTimeUtcSeconds, due);
}

}  // namespace
}  // namespace analytics_test
