/*
 * Checks how Retention counts days from a day-zero stamp that it keeps as text in the settings
 * store. Constructing a Retention stands for one start of the application: it reads the clock and
 * the stored stamp, and writes a new stamp if there is none or the old one can't be read. The
 * clock must therefore be set before the object is made. The first fixture works on an in-memory
 * store, the second on a settings file that is opened by one engine after another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/settings/settings.hpp"
#include "publisher/analytics/date_stamp.hpp"
#include "publisher/analytics/retention.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/publisher/analytics/analytics_test_support.hpp"

namespace analytics_test {
namespace {

using Kestavo::Retention;

engine::SettingsStore& Store() {
    return engine::Settings::Store();
}

std::string StoredStamp() {
    return Store().GetString(Retention::RETENTION_TIMESTAMP, "");
}

// The expectation is non-fatal because an ASSERT can't be used in a function that returns a value.
// An unreadable stamp fails the test and then goes on with tick 0 instead of reading an empty
// optional.
engine::CalendarTime StampedDayZero() {
    const Kestavo::StampReading stamp = Kestavo::ReadLocalDateStamp(StoredStamp());
    EXPECT_TRUE(stamp.localTicks) << stamp.problem;
    return CalendarOfTicks(stamp.localTicks.value_or(0));
}

// On an empty store this call is also the first run and leaves the stamp behind, which is why some
// callers ignore the result.
int32_t DayOfAStartAt(const engine::CalendarTime& local, int millis = 0) {
    SetLocalNow(local, millis);
    return Retention().Day();
}

// Parses the file itself rather than asking the store, so a value that is still only in memory is
// not found. A missing key gives an empty string.
std::string StampOnDisk(const std::filesystem::path& file) {
    const auto json = nlohmann::json::parse(engine::testing::ReadBytes(file));
    return json["values"].value(std::string(Retention::RETENTION_TIMESTAMP), std::string());
}

class RetentionTest : public ::testing::Test {
  protected:
    ScopedTimeZone zone_{kBerlin};
    engine::Engine engine_;
};

TEST_F(RetentionTest, FirstRunStampsItsDayAtMidnightKeepingTheSecondsOfTheStart) {
    EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 5, 14, 23, 45)), 0);
    EXPECT_EQ(StampedDayZero(), Local(2024, 3, 5, 0, 0, 45));
    EXPECT_EQ(StoredStamp().front(), '-') << "a local-kind value is negative";

    struct Start {
        engine::CalendarTime local;
        int millis;
        int32_t day;
    };
    // Day zero begins at 00:00:45, so each later day begins 45 seconds after midnight as well. At
    // 00:00:44.999 on 6 March the count is still 0, and one millisecond later it is 1; nothing is
    // rounded up.
    const Start starts[] = {
        {Local(2024, 3, 5, 23, 59, 59), 999, 0}, {Local(2024, 3, 6, 0, 0, 30), 0, 0},
        {Local(2024, 3, 6, 0, 0, 44), 999, 0},   {Local(2024, 3, 6, 0, 0, 45), 0, 1},
        {Local(2024, 3, 7, 0, 0, 44), 0, 1},     {Local(2024, 3, 7, 0, 0, 45), 0, 2},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(std::to_string(start.local.day) + " March " +
                     std::to_string(start.local.hour) + ":" + std::to_string(start.local.minute) +
                     ":" + std::to_string(start.local.second));
        EXPECT_EQ(DayOfAStartAt(start.local, start.millis), start.day);
    }
    EXPECT_EQ(StampedDayZero(), Local(2024, 3, 5, 0, 0, 45)) << "later starts keep day zero";
}

TEST_F(RetentionTest, CountsCalendarDaysOfTheLocalClock) {
    struct Case {
        const char* what;
        engine::CalendarTime firstRun;
        engine::CalendarTime start;
        int32_t day;
    };
    // Hours and minutes of the first run don't matter, its seconds do: a first run at 09:00:10 on
    // 28 February puts the start of day 2 at 00:00:10 on 1 March, with 29 February in between.
    const Case cases[] = {
        {"same day", Local(2024, 3, 5, 8, 0, 0), Local(2024, 3, 5, 23, 0, 0), 0},
        {"leap day between", Local(2024, 2, 28, 9, 0, 10), Local(2024, 3, 1, 0, 0, 10), 2},
        {"a year", Local(2024, 3, 5, 14, 23, 45), Local(2025, 3, 5, 0, 0, 45), 365},
        // Clocks go forward on 31 March: only 47 hours have passed, yet two days.
        {"spring forward", Local(2024, 3, 30, 10, 0, 10), Local(2024, 4, 1, 0, 0, 10), 2},
        {"spring forward, a second early", Local(2024, 3, 30, 10, 0, 10),
         Local(2024, 4, 1, 0, 0, 9), 1},
        // Clocks go back on 27 October: 49 hours pass before the second day begins.
        {"fall back, last second of day 1", Local(2024, 10, 26, 12, 0, 0),
         Local(2024, 10, 27, 23, 59, 59), 1},
        {"fall back", Local(2024, 10, 26, 12, 0, 0), Local(2024, 10, 28, 0, 0, 0), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the next start a first run again; otherwise the stamp of the previous case would
        // stay in force.
        Store().DeleteAll();
        DayOfAStartAt(c.firstRun);
        EXPECT_EQ(DayOfAStartAt(c.start), c.day);
    }
}

TEST_F(RetentionTest, AStampReadInAnotherZoneIsCountedInThatZone) {
    zone_.Set(kTokyo);
    DayOfAStartAt(Local(2024, 3, 5, 14, 23, 45));  // day zero 5 March 00:00:45 in Tokyo
    zone_.Set(kNewYork);                           // that is 4 March 10:00:45 in New York
    EXPECT_EQ(StampedDayZero(), Local(2024, 3, 4, 10, 0, 45));
    // The day now turns at 10:00:45, not at midnight: this start is one second short of 24 hours
    // after day zero, the next one reaches them.
    EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 5, 10, 0, 44)), 0);
    EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 5, 10, 0, 45)), 1);
}

TEST_F(RetentionTest, DayStaysPutWhileRunningUnlessTheClockLayBeforeDayZero) {
    DayOfAStartAt(Local(2024, 3, 5, 14, 23, 45));

    SetLocalNow(Local(2024, 3, 6, 9, 0, 0));
    // Counted on 6 March, this object keeps 1 even though a count made on 9 March would give 4.
    Retention running;
    SetLocalNow(Local(2024, 3, 9, 9, 0, 0));
    EXPECT_EQ(running.Day(), 1) << "the count is made once, at construction";

    SetLocalNow(Local(2024, 3, 3, 12, 0, 0));  // a clock set back by two days
    Retention early;
    EXPECT_EQ(early.Day(), -1);
    SetLocalNow(Local(2024, 3, 6, 1, 0, 0));  // put right
    // A negative count is not final: Day() looks at the clock again and gets 1. From then on the
    // value is fixed, so 8 March doesn't turn it into 3.
    EXPECT_EQ(early.Day(), 1);
    SetLocalNow(Local(2024, 3, 8, 1, 0, 0));
    EXPECT_EQ(early.Day(), 1) << "once counted again it stays";
}

TEST_F(RetentionTest, AnUnreadableStampIsReportedAndStampedAgain) {
    // Among these are text that is no number, empty text, a number too large for 64 bits and a
    // positive one, where a local stamp is negative.
    const char* stored[] = {
        "garbage", "", "-99999999999999999999", "638451936450000000", "-1", "-5223372036854775808"};
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        // Overwrites the stamp that the previous case has repaired.
        Store().SetString(Retention::RETENTION_TIMESTAMP, text);
        engine::LogCapture log;
        EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 8, 14, 0, 7)), 0);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
        EXPECT_EQ(StampedDayZero(), Local(2024, 3, 8, 0, 0, 7));
        EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 10, 0, 0, 7)), 2) << "the new stamp holds";
    }

    Store().SetString(Retention::RETENTION_TIMESTAMP, "garbage");
    engine::LogCapture log;
    DayOfAStartAt(Local(2024, 3, 8, 14, 0, 7));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Warning,
                     "settings store (in memory): \"retentionStamp\" = \"garbage\" is not a "
                     "date stamp (not a whole number); day zero is stamped again from "
                     "today"));
}

TEST_F(RetentionTest, AStampStoredAsANumberIsStampedAgain) {
    // The key exists but holds an integer instead of text. It is treated like unreadable text: one
    // warning, and day zero is today.
    Store().SetInt(Retention::RETENTION_TIMESTAMP, 17);
    engine::LogCapture log;
    EXPECT_EQ(DayOfAStartAt(Local(2024, 3, 8, 14, 0, 7)), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
    EXPECT_EQ(StampedDayZero(), Local(2024, 3, 8, 0, 0, 7));
}

class RetentionFileTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return dir_.Path() / "settings.json"; }

    // One application run: the store read from the file, never flushed by a quit.
    std::unique_ptr<engine::Engine> Launch(const engine::CalendarTime& local) {
        // The file must be attached before a Retention is made, or the stamp would be looked up in
        // the wrong store. The caller keeps the returned engine alive for as long as the run
        // lasts.
        auto engine = std::make_unique<engine::Engine>();
        engine->GetService<engine::Settings>().UseFile(File());
        SetLocalNow(local);
        return engine;
    }

    ScopedTimeZone zone_{kBerlin};
    engine::testing::TempDir dir_;
};

TEST_F(RetentionFileTest, TheFirstStampIsOnDiskAtOnceSoAKilledFirstRunKeepsDayZero) {
    {
        auto first = Launch(Local(2024, 3, 5, 14, 23, 45));
        // Construction alone has to write the file. The checks run while the engine is still
        // alive, so nothing done at shutdown can account for the stamp on disk.
        Retention retention;
        ASSERT_TRUE(std::filesystem::exists(File()));
        EXPECT_EQ(StampOnDisk(File()), StoredStamp());
    }  // killed: no quit, no focus loss
    auto second = Launch(Local(2024, 3, 8, 9, 0, 0));
    // 5 March 00:00:45 to 8 March 09:00 is three whole days; with the stamp lost this would be a
    // first run and give 0.
    EXPECT_EQ(Retention().Day(), 3);
}

TEST_F(RetentionFileTest, ARepairedStampIsOnDiskAtOnce) {
    engine::testing::WriteBytes(File(), R"({"format": 1, "values": {"retentionStamp": "x"}})");
    {
        auto first = Launch(Local(2024, 3, 5, 14, 23, 45));
        Retention retention;
        EXPECT_EQ(StampOnDisk(File()), StoredStamp());
        EXPECT_NE(StampOnDisk(File()), "x");
    }
    auto second = Launch(Local(2024, 3, 6, 9, 0, 0));
    // No warning in the second run shows that the repaired stamp reads back as a valid one, and
    // the count of 1 that it is the stamp of 5 March.
    engine::LogCapture log;
    EXPECT_EQ(Retention().Day(), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

}  // namespace
}  // namespace analytics_test
