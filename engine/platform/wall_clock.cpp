/*
 * Supplies the current time, which a test can fix, and converts between UTC seconds, local seconds
 * and calendar fields. UtcNowSeconds and AdvanceForTests go through UtcNowMillis, so they follow a
 * fixed time as well. ToLocal and FromLocal both rest on LocalOffsetSecondsAt. The calendar
 * functions know no time zone and use floor division, which keeps instants before 1970 on the
 * right day.
 */
#include "engine/platform/wall_clock.hpp"

#include <time.h>

#include <chrono>
#include <limits>

namespace engine {
namespace {

// C++ division truncates toward zero, so a negative quotient with a remainder is lowered by one:
// -1 / 1000 gives 0, but the floor is -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day last and makes January and February
    // part of the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0, 31, 61 for
    // March, April, May.
    const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 and day 135080 give 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

int64_t WallClock::UtcNowMillis() const {
    if (fixed_) return fixedMillis_;
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t WallClock::UtcNowSeconds() const {
    return FloorDiv(UtcNowMillis(), 1000);
}

void WallClock::SetUtcNowForTests(int64_t millis) {
    fixed_ = true;
    fixedMillis_ = millis;
}

void WallClock::AdvanceForTests(int64_t millis) {
    // On a running clock this also freezes the time, at now plus `millis`.
    SetUtcNowForTests(UtcNowMillis() + millis);
}

int WallClock::LocalOffsetSecondsAt(int64_t utcSeconds) {
    // Where time_t is narrower than 64 bits, the cast below would change the value; such instants
    // count as UTC.
    if (utcSeconds < std::numeric_limits<time_t>::min() ||
        utcSeconds > std::numeric_limits<time_t>::max()) {
        return 0;
    }
    // localtime_r, unlike localtime, need not look at TZ again; tzset makes it.
    tzset();
    const time_t instant = static_cast<time_t>(utcSeconds);
    struct tm local {};
    if (localtime_r(&instant, &local) == nullptr) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

int64_t WallClock::ToLocal(int64_t utcSeconds) {
    return utcSeconds + LocalOffsetSecondsAt(utcSeconds);
}

int64_t WallClock::FromLocal(int64_t localSeconds) {
    // No zone is more than a day from UTC, so the offsets a day before and after the reading
    // include the ones that may apply to it.
    constexpr int64_t kDay = 86400;
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() - 2 * kDay;
    // Keeps the day steps and offset subtractions below from overflowing.
    if (localSeconds > kLimit || localSeconds < -kLimit) return localSeconds;
    const int64_t before = LocalOffsetSecondsAt(localSeconds - kDay);
    const int64_t after = LocalOffsetSecondsAt(localSeconds + kDay);
    const int64_t middle = LocalOffsetSecondsAt(localSeconds);
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const int64_t offset : {before, middle, after}) {
        const int64_t candidate = localSeconds - offset;
        // A candidate counts if it converts back to the same reading. When clocks go from +2 h to
        // +1 h, 02:30 may be 00:30 or 01:30 UTC, and the earlier one wins.
        if (ToLocal(candidate) == localSeconds && candidate < earliest) earliest = candidate;
    }
    if (earliest != std::numeric_limits<int64_t>::max()) return earliest;
    // With a jump from +1 h to +2 h at 02:00, the reading 02:30 becomes 01:30 UTC, which shows
    // locally as 03:30.
    return localSeconds - before;  // a skipped reading
}

CalendarTime WallClock::UtcCalendar(int64_t utcSeconds) {
    const int64_t days = FloorDiv(utcSeconds, 86400);
    // Stays within 0 to 86399 thanks to the floor: -1 is day -1, second 86399, or 23:59:59.
    const int64_t secondOfDay = utcSeconds - days * 86400;
    // H. Hinnant's civil_from_days.
    const int64_t shifted = days + 719468;
    const int64_t era = FloorDiv(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    // Takes out the leap days before dividing: the last day of an era, 146096, gives (146096 - 100
    // + 4 - 1) / 365 = 399, not 400.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    CalendarTime out;
    out.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    out.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
    out.hour = static_cast<int>(secondOfDay / 3600);
    out.minute = static_cast<int>(secondOfDay / 60 % 60);
    out.second = static_cast<int>(secondOfDay % 60);
    out.weekday = static_cast<int>(FloorMod(days + 4, 7));  // 1970-01-01 was a Thursday
    return out;
}

int64_t WallClock::SecondsFromCalendar(const CalendarTime& time) {
    // Months carry into years first so that DaysFromCivil sees 1 to 12.
    const int64_t monthIndex = time.month - 1;
    // Month 13 moves to January of the next year, and month 0 to December of the year before.
    const int64_t year = time.year + FloorDiv(monthIndex, 12);
    const int64_t month = FloorMod(monthIndex, 12) + 1;
    // The day is added as a plain count, so January 32 becomes February 1.
    const int64_t days = DaysFromCivil(year, month, 1) + (time.day - 1);
    return days * 86400 + int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 + time.second;
}

}  // namespace engine
