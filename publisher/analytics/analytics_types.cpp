/*
 * Makes the two analytics behaviours available to scene data by name, with the placement fields of
 * EventsManager and the operations that a scene may call on either of them.
 */
#include "publisher/analytics/analytics_types.hpp"

#include "engine/core/registry.hpp"
#include "publisher/analytics/events_manager.hpp"
#include "publisher/analytics/push_manager.hpp"

namespace Kestavo {

void RegisterAnalyticsTypes() {
    engine::RegisterComponent<EventsManager>("EventsManager")
        .Field("rewardedPlacement", &EventsManager::rewardedPlacement)
        .Field("interstitialPlacement", &EventsManager::interstitialPlacement)
        .Operation("TryStage", &EventsManager::TryStage)
        .Operation("ClearStage", &EventsManager::ClearStage);
    engine::RegisterComponent<PushManager>("PushManager")
        .Operation("RequestAutho", &PushManager::RequestAutho);
}

}  // namespace Kestavo
