#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.hpp"
#include "publisher/analytics/date_stamp.hpp"
#include "tests/publisher/analytics/analytics_test_support.hpp"

namespace analytics_test {
namespace {

using Kestavo::LocalDateStampText;
using Kestavo::ReadLocalDateStamp;

int64_t LocalTicksOf(const engine::CalendarTime& local) {
    return Kestavo::kUnixEpochTicks +
           engine::WallClock::SecondsFromCalendar(local) * Kestavo::kTicksPerSecond;
}

struct LayoutCase {
    const char* zone;
    engine::CalendarTime local;
    // Ticks of the UTC instant (worked out by hand from the Unix time: 621355968000000000 +
    // seconds x 10^7), with bit 63 set, written as a signed number.
    const char* stored;
};

TEST(DateStampTest, StoresTheUtcInstantInTicksMarkedAsLocal) {
    const LayoutCase cases[] = {
        // 2024-03-05 00:00:45 UTC: 638451936450000000 ticks.
        {kUtc, Local(2024, 3, 5, 0, 0, 45), "-8584920100404775808"},
        // Berlin in winter is UTC+1: the instant is 2024-03-04 23:00:45 UTC.
        {kBerlin, Local(2024, 3, 5, 0, 0, 45), "-8584920136404775808"},
        // Berlin in summer is UTC+2: 2024-06-30 22:00:00 UTC.
        {kBerlin, Local(2024, 7, 1, 0, 0, 0), "-8584818220854775808"},
        // New York in winter is UTC-5: 2024-03-05 05:00:45 UTC.
        {kNewYork, Local(2024, 3, 5, 0, 0, 45), "-8584919920404775808"},
        // Half an hour into year 1 at UTC+1 lies before year 1 in UTC: -18000000000 ticks,
        // kept as 2^62 - 18000000000.
        {"<+01>-1", Local(1, 1, 1, 0, 30, 0), "-4611686036427387904"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.stored);
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(LocalDateStampText(LocalTicksOf(c.local)), c.stored);
        const Kestavo::StampReading back = ReadLocalDateStamp(c.stored);
        ASSERT_TRUE(back.localTicks) << back.problem;
        EXPECT_EQ(CalendarOfTicks(*back.localTicks), c.local);
    }
}

TEST(DateStampTest, KeepsTheFractionOfASecond) {
    ScopedTimeZone zone(kBerlin);
    const int64_t local = LocalTicksOf(Local(2024, 3, 5, 0, 0, 45)) + 1234567;
    EXPECT_EQ(ReadLocalDateStamp(LocalDateStampText(local)).localTicks, local);
}

struct ZoneChange {
    const char* writtenIn;
    const char* readIn;
    engine::CalendarTime written;
    engine::CalendarTime read;
};

TEST(DateStampTest, ReadsBackAsLocalTimeOfTheCurrentZone) {
    const ZoneChange cases[] = {
        {kTokyo, kNewYork, Local(2024, 3, 5, 0, 0, 45), Local(2024, 3, 4, 10, 0, 45)},
        {kNewYork, kTokyo, Local(2024, 3, 5, 0, 0, 45), Local(2024, 3, 5, 14, 0, 45)},
        // Read in Berlin, the summer offset of that instant (UTC+2) applies.
        {kUtc, kBerlin, Local(2024, 7, 1, 0, 0, 0), Local(2024, 7, 1, 2, 0, 0)},
        {kBerlin, kUtc, Local(2024, 1, 10, 0, 0, 5), Local(2024, 1, 9, 23, 0, 5)},
    };
    for (const ZoneChange& c : cases) {
        SCOPED_TRACE(std::string(c.writtenIn) + " to " + c.readIn);
        ScopedTimeZone zone(c.writtenIn);
        const std::string stored = LocalDateStampText(LocalTicksOf(c.written));
        zone.Set(c.readIn);
        const Kestavo::StampReading back = ReadLocalDateStamp(stored);
        ASSERT_TRUE(back.localTicks) << back.problem;
        EXPECT_EQ(CalendarOfTicks(*back.localTicks), c.read);
    }
}

struct Unreadable {
    const char* text;
    const char* problem;
};

TEST(DateStampTest, TellsWhyAStoredTextIsNoStamp) {
    ScopedTimeZone zone(kUtc);
    const Unreadable cases[] = {
        {"", "empty"},
        {"yesterday", "not a whole number"},
        {"-8584920100404775808x", "not a whole number"},
        {" -8584920100404775808", "not a whole number"},
        {"-8584920100.5", "not a whole number"},
        {"-99999999999999999999", "outside the 64-bit range"},
        // The same ticks without the local mark, and with the UTC mark (bit 62).
        {"638451936450000000", "not marked as a local date-time"},
        {"5250137954877387904", "not marked as a local date-time"},
        {"-1", "not marked as a local date-time"},
        // Local mark with 4 * 10^18 ticks, past the year 9999.
        {"-5223372036854775808", "not a date between the years 1 and 9999"},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.text);
        const Kestavo::StampReading reading = ReadLocalDateStamp(c.text);
        EXPECT_FALSE(reading.localTicks);
        EXPECT_EQ(reading.problem, c.problem);
    }
}

TEST(DateStampTest, SameDayAtHourKeepsSecondsAndFraction) {
    const int64_t afternoon = LocalTicksOf(Local(2024, 3, 5, 14, 23, 45)) + 5'000'000;
    EXPECT_EQ(CalendarOfTicks(Kestavo::SameDayAtHour(afternoon, 0)), Local(2024, 3, 5, 0, 0, 45));
    EXPECT_EQ(Kestavo::SameDayAtHour(afternoon, 0) % Kestavo::kTicksPerSecond, 5'000'000);
    EXPECT_EQ(CalendarOfTicks(Kestavo::SameDayAtHour(afternoon, 20)), Local(2024, 3, 5, 20, 0, 45));
}

}  // namespace
}  // namespace analytics_test
