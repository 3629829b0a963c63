#include "game/stage/obstacle_manager.hpp"

#include <string>
#include <vector>

#include "game/stage/event_manager.hpp"

void ObstacleManager::OnCreate() {
    if (!instance) instance = this;
    if (Object().ChildCount() < kLayoutCount) {
        log_.Error(Who() + ": has " + std::to_string(Object().ChildCount()) +
                   " obstacle layouts; needs one per layout index, " +
                   std::to_string(kLayoutCount));
    }
}

void ObstacleManager::OnFirstFrame() {
    if (EventManager* hub = EventManager::instance.Get()) {
        hub->resetStage.Add(this, &ObstacleManager::ResetObstacle);
        hub->nextStage.Add(this, &ObstacleManager::NextObstacle);
    } else {
        log_.Error(Who() + ": no EventManager instance is registered, so obstacle layouts are "
                           "never restored or switched");
    }
    const std::optional<int> level = stage::CurrentLayout(log_, Who());
    if (!level) return;
    if (engine::SceneObject* layout = Object().Child(*level)) layout->SetActive(true);
}

void ObstacleManager::Restore(engine::SceneObject& layout) {
    // Copied: an obstacle's moments may reorder its layout. One that hid itself comes back.
    const std::vector<engine::SceneObject*> obstacles = layout.Children();
    for (engine::SceneObject* obstacle : obstacles) {
        obstacle->SetActive(false);
        obstacle->SetActive(true);
    }
}

void ObstacleManager::ResetObstacle() {
    const std::vector<engine::SceneObject*> layouts = Object().Children();
    for (engine::SceneObject* layout : layouts) {
        if (layout->ActiveSelf()) Restore(*layout);
    }
}

void ObstacleManager::NextObstacle() {
    ResetObstacle();
    const std::optional<int> level = stage::CurrentLayout(log_, Who());
    if (!level) return;
    if (engine::SceneObject* left = Object().Child(*level - 1)) left->SetActive(false);
    if (engine::SceneObject* next = Object().Child(*level)) next->SetActive(true);
}

void ObstacleManager::ResetStageOff(int offStage) {
    engine::SceneObject* layout = Object().Child(offStage);
    if (!layout) {
        log_.Warning(Who() + ": has no obstacle layout " + std::to_string(offStage) +
                     " to switch off");
        return;
    }
    Restore(*layout);
    layout->SetActive(false);
}
