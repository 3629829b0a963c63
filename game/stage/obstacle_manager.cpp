/*
 * Keeps the obstacle container on the current stage's layout and restarts its obstacles. The hub's
 * reset signal restores what is active; its next-stage signal does the same and then moves to the
 * new layout. ResetStageOff instead picks a layout by index and hands Restore over as the
 * callback.
 */
#include "game/stage/obstacle_manager.hpp"

#include <vector>

#include "engine/core/scene_object.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_layouts.hpp"

void ObstacleManager::OnCreate() {
    if (!instance) instance = this;
    stage::RequireLayouts(Object(), kLayoutCount, "obstacle", report_);
}

void ObstacleManager::OnFirstFrame() {
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so obstacle layouts are "
                         "never restored or switched")) {
        hub->resetStage.Add(this, &ObstacleManager::ResetObstacle);
        hub->nextStage.Add(this, &ObstacleManager::NextObstacle);
    }
    stage::ShowCurrentLayout(Object(), report_);
}

void ObstacleManager::Restore(engine::SceneObject& layout) {
    // Copied: an obstacle's moments may reorder its layout. One that hid itself comes back.
    const std::vector<engine::SceneObject*> obstacles = layout.Children();
    engine::Prefetch(obstacles);
    for (engine::SceneObject* obstacle : obstacles) {
        // Each obstacle is switched off and on again before the next one is touched.
        obstacle->SetActive(false);
        obstacle->SetActive(true);
    }
}

void ObstacleManager::ResetObstacle() {
    const std::vector<engine::SceneObject*> layouts = Object().Children();
    for (engine::SceneObject* layout : layouts) {
        // Inactive layouts are skipped, and the loop goes on after a match, so every active layout
        // is restored.
        if (layout->ActiveSelf()) Restore(*layout);
    }
}

void ObstacleManager::NextObstacle() {
    // Comes before the move, while the played layout is still active and can be found.
    ResetObstacle();
    stage::MoveToCurrentLayout(Object(), report_);
}

void ObstacleManager::ResetStageOff(int offStage) {
    stage::SwitchOffLayout(Object(), offStage, "obstacle", report_, &ObstacleManager::Restore);
}
