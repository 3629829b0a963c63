/*
 * Checks the zone and calendar arithmetic of WallClock against the C library, then the clock
 * itself. Instants are seconds since the epoch in UTC, and a local reading is counted the same way
 * with the zone's offset added. Utc builds the expected instants and FromTm turns the library's
 * broken-down time into a CalendarTime for comparison. Zone tests set their zone through
 * ScopedTimeZone, so the host's own setting doesn't matter, but its zone data does.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "engine/platform/wall_clock.hpp"
#include "tests/support/scoped_time_zone.hpp"

namespace engine {
namespace {

using engine::testing::ScopedTimeZone;

// The C library's own calendar arithmetic, as an independent reference.
int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm fields{};
    // std::tm counts years from 1900 and months from zero.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // timegm reads the fields as UTC whatever TZ says, so expected values stay right inside a
    // ScopedTimeZone.
    return timegm(&fields);
}

// Undoes the shifts of std::tm: years get 1900 added, in 64 bits, and months start at 1. The
// weekday is taken over as it is, with 0 for Sunday.
CalendarTime FromTm(const std::tm& t) {
    return {t.tm_year + int64_t{1900},
            t.tm_mon + 1,
            t.tm_mday,
            t.tm_hour,
            t.tm_min,
            t.tm_sec,
            t.tm_wday};
}

// The offset is in seconds east of UTC, so New York's are negative and India's five and a half
// hours are 19800.
struct OffsetCase {
    const char* zone;
    int64_t utc;
    int offset;
};

TEST(WallClock, LocalOffsetsFollowTheZoneAndDaylightSaving) {
    // Daylight-saving changes are tested in pairs one second apart, the last second of the old
    // offset and the first of the new, so a change applied slightly early or late fails.
    const OffsetCase cases[] = {
        {"UTC", Utc(2024, 7, 1), 0},
        {"Asia/Kolkata", Utc(2024, 1, 15, 12), 19800},
        {"Asia/Kolkata", Utc(2024, 7, 15, 12), 19800},
        // Berlin goes to summer time at 01:00 UTC on 31 March and back on 27 October 2024.
        {"Europe/Berlin", Utc(2024, 3, 31, 0, 59, 59), 3600},
        {"Europe/Berlin", Utc(2024, 3, 31, 1), 7200},
        {"Europe/Berlin", Utc(2024, 10, 27, 0, 59, 59), 7200},
        {"Europe/Berlin", Utc(2024, 10, 27, 1), 3600},
        // New York: 07:00 UTC on 10 March, 06:00 UTC on 3 November 2024.
        {"America/New_York", Utc(2024, 3, 10, 6, 59, 59), -18000},
        {"America/New_York", Utc(2024, 3, 10, 7), -14400},
        {"America/New_York", Utc(2024, 11, 3, 5, 59, 59), -14400},
        {"America/New_York", Utc(2024, 11, 3, 6), -18000},
        // Summer time in January on the other side of the world.
        {"Australia/Sydney", Utc(2024, 1, 15, 12), 39600},
        {"Australia/Sydney", Utc(2024, 7, 15, 12), 36000},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.utc));
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(WallClock::LocalOffsetSecondsAt(c.utc), c.offset);
        EXPECT_EQ(WallClock::ToLocal(c.utc), c.utc + c.offset);
    }
}

TEST(WallClock, AChangeOfTzIsSeenWithoutTheCallerResettingTheZone) {
    ScopedTimeZone zone("UTC");
    const int64_t summer = Utc(2024, 7, 1);
    EXPECT_EQ(WallClock::LocalOffsetSecondsAt(summer), 0);
    setenv("TZ", "Asia/Kolkata", 1);  // no tzset here
    // localtime_r need not re-read TZ by itself, so code that relied on it could still answer 0
    // here.
    EXPECT_EQ(WallClock::LocalOffsetSecondsAt(summer), 19800);
}

struct FromLocalCase {
    const char* zone;
    int64_t reading;  // local wall-clock reading, counted like UTC seconds
    int64_t utc;
};

TEST(WallClock, FromLocalTakesTheEarlierOfDoubledReadingsAndMovesSkippedOnesForward) {
    // In New York, 01:30 on 3 November is 05:30 UTC at -4 hours or 06:30 UTC at -5, and the
    // earlier wins. 02:30 on 10 March is skipped: read at -5 hours it is 07:30 UTC, which local
    // clocks show as 03:30. In Kolkata, midnight less five and a half hours falls on the previous
    // UTC day.
    const FromLocalCase cases[] = {
        {"Europe/Berlin", Utc(2024, 1, 10, 12), Utc(2024, 1, 10, 11)},
        {"Europe/Berlin", Utc(2024, 7, 10, 12), Utc(2024, 7, 10, 10)},
        // 02:30 happens twice on 27 October: first on summer time.
        {"Europe/Berlin", Utc(2024, 10, 27, 2, 30), Utc(2024, 10, 27, 0, 30)},
        // 02:30 never happens on 31 March: read with winter time it is 03:30 summer time.
        {"Europe/Berlin", Utc(2024, 3, 31, 2, 30), Utc(2024, 3, 31, 1, 30)},
        {"America/New_York", Utc(2024, 11, 3, 1, 30), Utc(2024, 11, 3, 5, 30)},
        {"America/New_York", Utc(2024, 3, 10, 2, 30), Utc(2024, 3, 10, 7, 30)},
        {"Asia/Kolkata", Utc(2024, 3, 31, 0, 0), Utc(2024, 3, 30, 18, 30)},
    };
    for (const FromLocalCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " reading " + std::to_string(c.reading));
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(WallClock::FromLocal(c.reading), c.utc);
    }
}

TEST(WallClock, FromLocalUndoesToLocalAroundEveryChange) {
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "UTC"}) {
        SCOPED_TRACE(name);
        ScopedTimeZone zone(name);
        // The step of 1033 seconds gives three or four samples an hour at shifting minutes, and
        // the full year takes in both changes of each zone that has them.
        for (int64_t utc = Utc(2024, 1, 1); utc < Utc(2025, 1, 1); utc += 17 * 60 + 13) {
            const int64_t reading = WallClock::ToLocal(utc);
            const int64_t back = WallClock::FromLocal(reading);
            // The reading must survive the round trip even where the instant doesn't.
            ASSERT_EQ(WallClock::ToLocal(back), reading) << utc;
            // Only the second pass through a doubled hour maps to the earlier instant.
            ASSERT_TRUE(back == utc || back == utc - 3600) << utc;
        }
    }
}

TEST(WallClock, LocalCalendarAgreesWithTheCLibrary) {
    ScopedTimeZone zone("America/New_York");
    // Three days around the change of 10 March; the step of 599 seconds keeps the seconds field
    // moving as well.
    for (int64_t utc = Utc(2024, 3, 9); utc < Utc(2024, 3, 12); utc += 599) {
        const time_t instant = utc;
        std::tm expected{};
        localtime_r(&instant, &expected);
        ASSERT_EQ(WallClock::LocalCalendar(utc), FromTm(expected)) << utc;
    }
}

TEST(WallClock, UtcCalendarAgreesWithTheCLibraryAcrossCenturies) {
    // Picks the edges of the leap rules: 2000 is a leap year, 1900 and 2100 are not. -1 is the
    // last second of 1969, where division that rounds towards zero would give the wrong day.
    std::vector<int64_t> instants = {0,
                                     -1,
                                     Utc(2000, 2, 29, 23, 59, 59),
                                     Utc(2000, 3, 1),
                                     Utc(1900, 2, 28),
                                     Utc(1900, 3, 1),
                                     Utc(2100, 3, 1),
                                     Utc(2024, 2, 29, 12),
                                     Utc(1600, 1, 1),
                                     Utc(1, 1, 1),
                                     Utc(9999, 12, 31, 23, 59, 59)};
    // A fixed seed, so a failing instant turns up again on the next run.
    std::mt19937_64 random(20240229);
    std::uniform_int_distribution<int64_t> anywhere(Utc(-2000, 1, 1), Utc(4000, 1, 1));
    for (int i = 0; i < 20000; ++i) instants.push_back(anywhere(random));
    for (const int64_t utc : instants) {
        const time_t instant = utc;
        std::tm expected{};
        // gmtime_r returns null when the year doesn't fit, which would leave nothing to compare
        // with.
        ASSERT_NE(gmtime_r(&instant, &expected), nullptr);
        const CalendarTime calendar = WallClock::UtcCalendar(utc);
        ASSERT_EQ(calendar, FromTm(expected)) << utc;
        // The way back must give the same second, so the two conversions are exact inverses over
        // the range.
        ASSERT_EQ(WallClock::SecondsFromCalendar(calendar), utc) << utc;
    }
}

TEST(WallClock, SecondsFromCalendarCarriesFieldsOutOfRange) {
    // Month 0 is December of the year before and -11 is January of that year; day 0 is the last
    // day of the previous month, here 29 February. The weekday is 0 throughout, although the dates
    // fall on different days, so it must not affect the result.
    const std::pair<CalendarTime, int64_t> cases[] = {
        {{2024, 1, 32, 0, 0, 0, 0}, Utc(2024, 2, 1)},
        {{2024, 13, 1, 0, 0, 0, 0}, Utc(2025, 1, 1)},
        {{2024, 0, 1, 0, 0, 0, 0}, Utc(2023, 12, 1)},
        {{2024, -11, 1, 0, 0, 0, 0}, Utc(2023, 1, 1)},
        {{2024, 3, 0, 0, 0, 0, 0}, Utc(2024, 2, 29)},
        {{2024, 12, 31, 24, 0, 0, 0}, Utc(2025, 1, 1)},
        {{2024, 6, 1, 0, -1, 0, 0}, Utc(2024, 5, 31, 23, 59)},
        {{2024, 6, 1, 0, 0, 90, 0}, Utc(2024, 6, 1, 0, 1, 30)},
    };
    for (const auto& [fields, utc] : cases) {
        EXPECT_EQ(WallClock::SecondsFromCalendar(fields), utc)
            << fields.year << "-" << fields.month << "-" << fields.day;
    }
}

TEST(WallClock, ReadsTheSystemClockUnlessATestFixesIt) {
    Engine engine;
    WallClock& clock = WallClock::Get(engine);
    EXPECT_FALSE(clock.IsFixed());
    const int64_t system = int64_t{std::time(nullptr)} * 1000;
    // The tolerance covers the fraction that std::time drops and the time between the two
    // readings.
    EXPECT_NEAR(static_cast<double>(clock.UtcNowMillis()), static_cast<double>(system), 5000.0);

    // One millisecond before the new year: the seconds still read 23:59:59, and advancing by 1
    // tips the clock into 2025.
    clock.SetUtcNowForTests(Utc(2024, 12, 31, 23, 59, 59) * 1000 + 999);
    EXPECT_EQ(clock.UtcNowSeconds(), Utc(2024, 12, 31, 23, 59, 59));
    clock.AdvanceForTests(1);
    EXPECT_EQ(clock.UtcNowMillis(), Utc(2025, 1, 1) * 1000);
    // Ten simulated seconds of frames leave a fixed clock where it was.
    engine.RunFrames(10, 1.0f);
    EXPECT_EQ(clock.UtcNowMillis(), Utc(2025, 1, 1) * 1000);

    clock.SetUtcNowForTests(-1);
    EXPECT_EQ(clock.UtcNowSeconds(), -1);  // rounded down, not towards zero

    clock.UseSystemClock();
    // Advancing from the system clock fixes the time at the current moment plus one hour, so
    // IsFixed turns true again.
    clock.AdvanceForTests(3'600'000);
    EXPECT_TRUE(clock.IsFixed());
    EXPECT_NEAR(static_cast<double>(clock.UtcNowMillis()), static_cast<double>(system + 3'600'000),
                5000.0);
}

}  // namespace
}  // namespace engine
