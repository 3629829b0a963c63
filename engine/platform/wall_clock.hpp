#pragma once
// The calendar clock: what time it is in the world, for daily rewards, streaks and reports.
// (Engine time in engine/core/time.hpp is frame time and knows nothing of dates.)
//
// The time zone and daylight saving come from the C library (localtime_r and tm_gmtoff), which
// follows TZ and the system zone both on desktops and in Emscripten builds; std::chrono's zone
// database is missing in both. A change of TZ while running is honoured at the next call.
//
// All instants are seconds (or milliseconds) since 1970-01-01 00:00 UTC. A "local" value is
// the same count shifted by the zone offset, so that breaking it down as if it were UTC gives
// the wall-clock reading.
//
// Headless and desktop runs read the system clock; tests fix it with SetUtcNowForTests.
// Everything here answers at once, on the calling thread, in any phase of the frame.

#include <cstdint>

#include "engine/core/engine.hpp"

namespace engine {

struct CalendarTime {
    int64_t year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;  // 0 Sunday to 6 Saturday

    friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

class WallClock : public Service {
  public:
    WallClock() = default;
    explicit WallClock(Engine&) {}

    static WallClock& Get(Engine& engine = Engine::Current()) {
        return engine.GetService<WallClock>();
    }

    int64_t UtcNowMillis() const;
    // Rounded down, also before 1970.
    int64_t UtcNowSeconds() const;

    // Stops the clock at `millis`; it then moves only through AdvanceForTests.
    void SetUtcNowForTests(int64_t millis);
    // Moves a stopped clock on; a running one is stopped at the current time first.
    void AdvanceForTests(int64_t millis);
    // Back to the system clock.
    void UseSystemClock() { fixed_ = false; }
    bool IsFixed() const { return fixed_; }

    // Seconds to add to UTC to get local time at that instant, daylight saving included
    // ("Europe/Berlin": 3600 in winter, 7200 in summer). 0 when the C library cannot tell.
    static int LocalOffsetSecondsAt(int64_t utcSeconds);
    static int64_t ToLocal(int64_t utcSeconds);
    // The UTC instant whose local reading is `localSeconds`. Around daylight-saving changes a
    // reading can be missing or doubled:
    //  - a reading that happens twice (the hour repeated when clocks go back) gives the earlier
    //    instant, the one still on summer time;
    //  - a reading that never happens (the hour skipped when clocks go forward) is taken with
    //    the offset before the change, so 02:30 on a night that jumps from 02:00 to 03:00
    //    gives the instant that reads 03:30.
    static int64_t FromLocal(int64_t localSeconds);

    static CalendarTime UtcCalendar(int64_t utcSeconds);
    static CalendarTime LocalCalendar(int64_t utcSeconds) {
        return UtcCalendar(ToLocal(utcSeconds));
    }
    // The inverse of UtcCalendar (weekday is ignored); fields out of range carry over, so
    // day 32 of January is the 1st of February. Apply FromLocal to read the fields as local.
    static int64_t SecondsFromCalendar(const CalendarTime& time);

  private:
    bool fixed_ = false;
    int64_t fixedMillis_ = 0;
};

}  // namespace engine
