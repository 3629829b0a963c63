/*
 * Converts between tick counts, the device's local time and the marked 64-bit value kept as
 * decimal text. Writing goes from local ticks to UTC, then through EncodeLocalDateValue to text;
 * ReadLocalDateStamp runs the same path backwards and names the step that failed. Time zone
 * offsets come from WallClock in whole seconds, so ticks are split into seconds and a fraction
 * where needed.
 */
#include "publisher/analytics/date_stamp.hpp"

#include <charconv>

#include "engine/platform/wall_clock.hpp"

namespace Kestavo {
namespace {

constexpr uint64_t kLocalKindBit = uint64_t{1} << 63;
constexpr uint64_t kKindBits = uint64_t{3} << 62;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;
constexpr uint64_t kTicksMask = uint64_t(kTicksCeiling) - 1;

// Rounds toward minus infinity, where plain division rounds toward zero: -1 tick over 10,000,000
// gives second -1, not 0, so instants before 1970 land in the right second.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t UnixSecondsOf(int64_t ticks) {
    return FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
}

int64_t TicksFromUnixSeconds(int64_t seconds) {
    return kUnixEpochTicks + seconds * kTicksPerSecond;
}

}  // namespace

int64_t TicksFromUnixMillis(int64_t millis) {
    return kUnixEpochTicks + millis * kTicksPerMillisecond;
}

// The casts between int64_t and uint64_t keep the bits (two's complement, as C++20 defines).
int64_t EncodeLocalDateValue(int64_t utcTicks) {
    // One tick before year 1 (-1) becomes 2^62 - 1; decoding finds it within a day of the ceiling
    // and returns -1. The mark in bit 63 makes every stored value negative, so its text starts
    // with a minus sign.
    const int64_t ticks = utcTicks < 0 ? utcTicks + kTicksCeiling : utcTicks;
    return static_cast<int64_t>((uint64_t(ticks) & kTicksMask) | kLocalKindBit);
}

std::optional<int64_t> DecodeLocalDateValue(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    if ((bits & kKindBits) != kLocalKindBit) return std::nullopt;
    const auto ticks = int64_t(bits & kTicksMask);
    // Values this close to the ceiling can only come from an instant before year 1.
    return ticks > kTicksCeiling - kTicksPerDay ? ticks - kTicksCeiling : ticks;
}

int64_t UtcTicksToLocalTicks(int64_t utcTicks) {
    // The offset is the one in force at that instant, not today's, so a summer stamp read in
    // winter keeps its summer local time.
    const int offset = engine::WallClock::LocalOffsetSecondsAt(UnixSecondsOf(utcTicks));
    return utcTicks + offset * kTicksPerSecond;
}

int64_t LocalTicksToUtcTicks(int64_t localTicks) {
    const int64_t localSeconds = UnixSecondsOf(localTicks);
    // Because the seconds were rounded down, the fraction lies between 0 and 9,999,999 ticks, even
    // before 1970, and can be added back unchanged.
    const int64_t fraction = localTicks - TicksFromUnixSeconds(localSeconds);
    return TicksFromUnixSeconds(engine::WallClock::FromLocal(localSeconds)) + fraction;
}

int64_t LocalTicksNow() {
    return UtcTicksToLocalTicks(TicksFromUnixMillis(engine::WallClock::Get().UtcNowMillis()));
}

int64_t SameDayAtHour(int64_t localTicks, int hour) {
    // Ticks since the day's midnight. For 15:42:10 and hour 0, the return below takes off 15 hours
    // and 42 minutes, leaving 00:00:10.
    const int64_t timeOfDay = localTicks - FloorDiv(localTicks, kTicksPerDay) * kTicksPerDay;
    const int64_t hours = timeOfDay / kTicksPerHour;
    const int64_t minutes = timeOfDay % kTicksPerHour / kTicksPerMinute;
    return localTicks + (hour - hours) * kTicksPerHour - minutes * kTicksPerMinute;
}

StampReading ReadLocalDateStamp(std::string_view text) {
    if (text.empty()) return {{}, "empty"};
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc::result_out_of_range) return {{}, "outside the 64-bit range"};
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and is caught
    // by stop != end.
    if (error != std::errc() || stop != end) return {{}, "not a whole number"};
    const std::optional<int64_t> utcTicks = DecodeLocalDateValue(value);
    if (!utcTicks) return {{}, "not marked as a local date-time"};
    // The zone offset may still bring a value just outside the range back in, so a day of slack is
    // allowed here and the exact limits are applied to the local result.
    if (*utcTicks < -kTicksPerDay || *utcTicks > kMaxDateTicks + kTicksPerDay) {
        return {{}, "not a date between the years 1 and 9999"};
    }
    const int64_t local = UtcTicksToLocalTicks(*utcTicks);
    if (local < 0 || local > kMaxDateTicks) return {{}, "not a date between the years 1 and 9999"};
    return {local, {}};
}

std::string LocalDateStampText(int64_t localTicks) {
    return std::to_string(EncodeLocalDateValue(LocalTicksToUtcTicks(localTicks)));
}

}  // namespace Kestavo
