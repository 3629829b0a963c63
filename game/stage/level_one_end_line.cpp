/*
 * Shows a marker and lowers it when a level-1 ant enters the trigger, then hides it again at a
 * retry or the next stage. OnCreate finds the marker and its start position, which ResetEndLine
 * later restores.
 */
#include "game/stage/level_one_end_line.hpp"

#include "engine/physics/collider.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"

namespace {

constexpr float kDropLocalY = -0.2f;
constexpr float kDropSeconds = 0.5f;

}  // namespace

void LevelOneEndLine::OnCreate() {
    myChild = Object().Child(0);
    if (!myChild) {
        report_.Error("has no child 0, the marker that drops into place");
        return;
    }
    // Must be read before any drop has moved the marker, since every reset returns to it.
    startPos = myChild->LocalPosition();
}

void LevelOneEndLine::OnFirstFrame() {
    EventManager* hub =
        report_.Need(EventManager::instance,
                     "no EventManager instance is registered, so the marker is never hidden again");
    if (!hub) return;
    // After a clear as well as after a retry: the next stage starts with the marker hidden.
    hub->resetStage.Add(this, &LevelOneEndLine::ResetEndLine);
    hub->nextStage.Add(this, &LevelOneEndLine::ResetEndLine);
}

void LevelOneEndLine::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject* marker = myChild.Get();
    if (!marker) return;
    const auto* player = other.Object().GetComponent<PlayerController>();
    // Colliders without a PlayerController are ignored, and so are ants at level 0 or 2.
    if (!player || player->GetAntLevel() != 1) return;
    marker->SetActive(true);
    // A repeated entry ends the earlier drop first, so two tweens do not move the marker at once.
    drop_.Kill();
    drop_ = engine::Tweens::LocalMoveY(*marker, kDropLocalY, kDropSeconds)
                .SetEase(engine::Ease::Linear);
}

void LevelOneEndLine::ResetEndLine() {
    engine::SceneObject* marker = myChild.Get();
    if (!marker) return;
    drop_.Kill();
    marker->SetLocalPosition(startPos);
    marker->SetActive(false);
}
