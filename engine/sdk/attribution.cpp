#include "engine/sdk/attribution.hpp"

#include "engine/log/log.hpp"

namespace engine {

void DesktopAttribution::SetCustomUserId(std::string userId) {
    if (userId.empty()) Log::Warning("attribution: SetCustomUserId got an empty id");
    customUserId_ = std::move(userId);
    Log::Info("attribution: custom user id set");  // identifiers stay out of the log
}

}  // namespace engine
