#pragma once
// What the analytics tests share: a time zone set for one test, a wall clock fixed at a local
// reading of that zone, and installing service doubles.

#include <stdlib.h>
#include <time.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/wall_clock.hpp"
#include "publisher/analytics/date_stamp.hpp"
#include "tests/support/scoped_time_zone.hpp"

namespace analytics_test {

// Zones as POSIX rules, so the tests need no zone database.
inline constexpr const char* kUtc = "UTC0";
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kTokyo = "JST-9";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

using engine::testing::ScopedTimeZone;

inline engine::CalendarTime Local(int64_t year, int month, int day, int hour, int minute,
                                  int second) {
    engine::CalendarTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.weekday = 0;  // not compared
    return time;
}

inline int64_t UtcSecondsAtLocal(const engine::CalendarTime& local) {
    return engine::WallClock::FromLocal(engine::WallClock::SecondsFromCalendar(local));
}

// Installs `Impl` under `Interface`, as the app does, and gives back the implementation.
template <class Interface, class Impl>
Impl& Install(engine::Engine& engine) {
    auto service = std::make_unique<Impl>(engine);
    Impl& ref = *service;
    engine.SetService<Interface>(std::move(service));
    return ref;
}

// Stops the engine's wall clock at that local reading of the current zone.
inline void SetLocalNow(const engine::CalendarTime& local, int millis = 0) {
    engine::WallClock::Get().SetUtcNowForTests(UtcSecondsAtLocal(local) * 1000 + millis);
}

// The local reading of a count of ticks, to the second.
inline engine::CalendarTime CalendarOfTicks(int64_t localTicks) {
    const int64_t sinceEpoch = localTicks - Kestavo::kUnixEpochTicks;
    int64_t seconds = sinceEpoch / Kestavo::kTicksPerSecond;
    if (sinceEpoch % Kestavo::kTicksPerSecond < 0) --seconds;
    engine::CalendarTime time = engine::WallClock::UtcCalendar(seconds);
    time.weekday = 0;
    return time;
}

}  // namespace analytics_test
