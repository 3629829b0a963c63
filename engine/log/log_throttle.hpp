#pragma once
// Keeps a line that repeats (a stand-in reporting every haptic buzz, every retry) to one every
// `interval` seconds at most. The first line is written at once; repeats within the interval
// are counted, and the next line written after it says how many were held back:
//
//   info: haptic: light
//   info: haptic: light (14 more since the last one shown)
//
// The caller gives the time (its engine's clock), so a throttled run stays deterministic.
// Lines are told apart by their text. Main thread only.

#include <map>
#include <string>
#include <string_view>

#include "engine/log/log.hpp"

namespace engine {

class LogThrottle {
  public:
    explicit LogThrottle(double intervalSeconds = 1.0) : interval_(intervalSeconds) {}

    // Writes `text` at `level` unless the same text was written less than the interval
    // before `now`; returns whether it was written.
    bool Write(LogLevel level, std::string_view text, double now);

  private:
    struct Seen {
        double writtenAt = 0;
        int heldBack = 0;
    };

    double interval_;
    std::map<std::string, Seen, std::less<>> seen_;
};

}  // namespace engine
