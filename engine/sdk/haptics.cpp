/*
 * Logs and counts each desktop impact, using HapticImpact's value as the index, so kNames must
 * follow the enum's order.
 */
#include "engine/sdk/haptics.hpp"

#include <string>

#include "engine/log/log.hpp"

namespace engine {

void DesktopHaptics::Record(HapticImpact impact) {
    static constexpr std::array<const char*, 3> kNames{"light", "medium", "heavy"};
    ++counts_[static_cast<size_t>(impact)];
    Log::Info(std::string("haptic: ") + kNames[static_cast<size_t>(impact)]);
}

}  // namespace engine
