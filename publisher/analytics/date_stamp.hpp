#pragma once
// The 64-bit date value that the retention stamp is stored as, and the local clock it is read
// with. A date-time is a count of 100-nanosecond ticks since 0001-01-01 00:00:00; the stored
// value holds the instant in UTC in bits 0 to 61 and marks it as a local date-time with bit 63
// set and bit 62 clear, so that a reader in any time zone turns it into its own local time.
// An instant before 0001-01-01 UTC (a local date-time on the first day, east of Greenwich)
// is kept by adding 2^62, and taken back off when read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestavo {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 1'000 * kTicksPerMillisecond;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// 1970-01-01 00:00:00 and 9999-12-31 23:59:59.9999999.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
inline constexpr int64_t kMaxDateTicks = 3'155'378'975'999'999'999;

int64_t TicksFromUnixMillis(int64_t millis);

// The stored form of a local date-time whose instant is `utcTicks`.
int64_t EncodeLocalDateValue(int64_t utcTicks);
// The UTC instant of a stored value; nothing when bits 62 and 63 do not mark a local date-time.
std::optional<int64_t> DecodeLocalDateValue(int64_t value);

// Local readings of UTC instants in the device's current time zone (engine WallClock), and back.
int64_t UtcTicksToLocalTicks(int64_t utcTicks);
int64_t LocalTicksToUtcTicks(int64_t localTicks);
// The current local date-time; reads the clock once.
int64_t LocalTicksNow();

// `localTicks` moved to `hour`:00 of its own day; seconds and fractions are kept.
int64_t SameDayAtHour(int64_t localTicks, int hour);

// A stored stamp read back as local time, or why it cannot be.
struct StampReading {
    std::optional<int64_t> localTicks;
    std::string_view problem;  // empty when read
};
StampReading ReadLocalDateStamp(std::string_view text);
// The text stored for the local date-time `localTicks`: the signed decimal of its value.
std::string LocalDateStampText(int64_t localTicks);

}  // namespace Kestavo
