#include "engine/log/log_throttle.hpp"

namespace engine {

namespace {
// Instants this close count as equal, so that 60 frames of 1/60 s summed make a whole second.
constexpr double kSameInstant = 1e-6;
}  // namespace

bool LogThrottle::Write(LogLevel level, std::string_view text, double now) {
    auto found = seen_.find(text);
    if (found == seen_.end()) {
        seen_.emplace(std::string(text), Seen{now, 0});
        Log::Write(level, text);
        return true;
    }
    Seen& seen = found->second;
    if (now + kSameInstant < seen.writtenAt + interval_) {
        ++seen.heldBack;
        return false;
    }
    if (seen.heldBack == 0) {
        Log::Write(level, text);
    } else {
        Log::Write(level, std::string(text) + " (" + std::to_string(seen.heldBack) +
                              " more since the last one shown)");
    }
    seen = Seen{now, 0};
    return true;
}

}  // namespace engine
