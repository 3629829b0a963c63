/*
 * Shows dead-ant effects from a pool of child objects used as a ring. Both spawn calls run
 * WrapCount, play the sound and then call Place, which moves the child at `cnt` to the given
 * position, shows it and steps `cnt` on. SpawnAnt also lowers the player's follower count. A stage
 * signal hides the children and sets `cnt` and `sizeLevel` back to 0.
 */
#include "game/followers/death_ant_spawner.hpp"

#include <algorithm>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/ui/audio_manager.hpp"

void DeathAntSpawner::OnCreate() {
    if (!instance) instance = this;
    engine::SceneObject* effect = antBlood.Get();
    if (!effect) {
        report_.Error("antBlood is empty; the pool of dead ants is not made");
        return;
    }
    // Copies keep the template's active flag: an inactive template gives a hidden pool.
    for (int i = 0; i < kPoolSize; ++i) {
        engine::Instantiate(*effect, effect->Position(), effect->Rotation(), &Object());
    }
}

void DeathAntSpawner::OnFirstFrame() {
    EventManager* hub =
        report_.Need(EventManager::instance,
                     "no EventManager instance; dead ants are not cleared with the stage");
    if (!hub) return;
    hub->resetStage.Add(this, &DeathAntSpawner::ResetDeathAnt);
    hub->nextStage.Add(this, &DeathAntSpawner::ResetDeathAnt);
}

void DeathAntSpawner::SpawnAnt(engine::SceneObject* dPos) {
    if (!dPos) {
        report_.Error("SpawnAnt was given no transform");
        return;
    }
    // This has to come before Place, which leaves `cnt` one past the last child after using it:
    // with 30 children the 31st death starts again at child 0, the oldest effect.
    WrapCount();
    PlayDeathSound();
    if (PlayerController* player = report_.Need(PlayerController::instance,
                                                "no PlayerController instance to count down")) {
        // The count goes down before the placement, so a lost follower is counted even when the
        // pool is empty and nothing can be shown.
        player->DownCount();
    }
    Place(*dPos);
}

void DeathAntSpawner::FoodSpawnAnt(engine::SceneObject* dPos) {
    if (!dPos) {
        report_.Error("FoodSpawnAnt was given no transform");
        return;
    }
    WrapCount();
    PlayDeathSound();
    Place(*dPos);
}

void DeathAntSpawner::SizeLevelUp() {
    sizeLevel += 1;
}

void DeathAntSpawner::ResetDeathAnt() {
    cnt = 0;
    sizeLevel = 0;
    for (engine::SceneObject* child : Object().Children()) child->SetActive(false);
}

void DeathAntSpawner::WrapCount() {
    // The ring's length is the live child count, not kPoolSize, so children already in the scene
    // take part too.
    if (cnt == Object().ChildCount()) cnt = 0;
}

void DeathAntSpawner::PlayDeathSound() {
    if (AudioManager* audio = report_.Need(AudioManager::instance,
                                           "no AudioManager instance; dead ants are silent")) {
        audio->PlayDeathAnt();
    }
}

void DeathAntSpawner::Place(engine::SceneObject& dPos) {
    engine::SceneObject* effect = Object().Child(cnt);
    if (!effect) {
        report_.Error("the pool is empty; no dead ant can be shown");
        return;
    }
    // Hidden first, so that an effect still showing starts again at its new place.
    if (effect->ActiveSelf()) effect->SetActive(false);

    const int last = static_cast<int>(antSizeValue.size()) - 1;
    // SizeLevelUp has no upper bound, so the level can pass the table: with three sizes, level 3
    // is reported and uses entry 2.
    if (sizeLevel < 0 || sizeLevel > last) {
        report_.Warning("sizeLevel " + std::to_string(sizeLevel) +
                        " has no dead-ant size; using the nearest level");
    }
    effect->SetLocalScale(antSizeValue[std::clamp(sizeLevel, 0, last)]);
    effect->SetPosition(dPos.Position());
    effect->SetActive(true);
    cnt += 1;
}
