/*
 * Counts each impact and writes its throttled log line; the enum's value indexes both arrays, so
 * their orders must match.
 */
#include "engine/sdk/haptics.hpp"

#include <string>

namespace engine {

void DesktopHaptics::Record(HapticImpact impact) {
    static constexpr std::array<const char*, 3> kNames{"light", "medium", "heavy"};
    ++counts_[static_cast<size_t>(impact)];
    lines_.Write(LogLevel::Info, std::string("haptic: ") + kNames[static_cast<size_t>(impact)],
                 engine_.clock().realTime);
}

}  // namespace engine
