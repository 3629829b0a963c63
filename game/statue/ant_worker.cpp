/*
 * Moves a worker through two chained tweens: a walk to a rock piece, then a carry off the side of
 * the road. The first tween's completion calls PickUp, which swaps the piece for a matching stone
 * under myRock and starts the second. That one ends by deactivating the worker, and OnDisable
 * clears up the tweens and stones for the next use.
 */
#include "game/statue/ant_worker.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "game/statue/stone_size.hpp"

namespace {

// HideStones covers only children 0 and 1; a third stone would stay visible unless this is raised.
constexpr int kStoneCount = 2;

}  // namespace

void AntWorker::CleanRoad(engine::SceneObject* rock) {
    if (!rock) {
        report_.Error("CleanRoad without a rock piece");
        return;
    }
    // The worker keeps its own height: it walks level to the point below or above the piece.
    engine::Vec3 destination = rock->Position();
    destination.y = Object().Position().y;
    Object().LookAt(destination);
    // The piece is held as a Ref because it may be gone after the 0.8 s walk; PickUp accepts null
    // and carries on empty-handed.
    cleanTw1 = engine::Tweens::Move(Object(), destination, kWalkSeconds)
                   .SetEase(engine::Ease::Linear)
                   .OnComplete([this, piece = engine::Ref<engine::SceneObject>(rock)] {
                       PickUp(piece.Get());
                   });
}

void AntWorker::PickUp(engine::SceneObject* rock) {
    if (rock) {
        rock->SetActive(false);
        if (const StoneSize* size = rock->GetComponent<StoneSize>()) {
            // A missing holder and a missing child both end in the warning, and the worker still
            // walks off.
            engine::SceneObject* stone = myRock ? myRock->Child(size->myNum) : nullptr;
            if (stone) {
                stone->SetActive(true);
            } else {
                report_.Warning("no stone " + std::to_string(size->myNum) + " under myRock for " +
                                rock->Path());
            }
        }
    }
    const engine::Vec3 position = Object().Position();
    // Exactly 0 counts as the positive side. From x = -3 the side is -1 and the carry ends at -53.
    const float side = position.x >= 0 ? 1.0f : -1.0f;
    Object().LookAt(position + engine::Vec3(side, 0.0f, 0.0f));
    cleanTw2 = engine::Tweens::MoveX(Object(), position.x + side * kCarryDistance, kCarrySeconds)
                   .SetEase(engine::Ease::Linear)
                   .OnComplete([this] { Object().SetActive(false); });
}

void AntWorker::OnDisable() {
    cleanTw1.Kill();
    cleanTw2.Kill();
    HideStones();
}

void AntWorker::HideStones() {
    if (!myRock) return;
    for (int i = 0; i < kStoneCount; ++i) {
        if (engine::SceneObject* stone = myRock->Child(i)) stone->SetActive(false);
    }
}
