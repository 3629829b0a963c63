/*
 * Keeps the position an object had at creation and puts it back there at every enable, while
 * contact with an obstacle hides it until then. OnCreate has to run before OnEnable, or the object
 * would jump to the origin.
 */
#include "game/stage/reset_obj.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "game/followers/death_ant_spawner.hpp"

namespace {

constexpr const char* kObstacleTag = "Obstacle";

}  // namespace

void ResetObj::OnCreate() {
    startPos = Object().Position();
}

void ResetObj::OnEnable() {
    // Every restore of its layout re-enables it, which also brings it back here.
    Object().SetPosition(startPos);
}

void ResetObj::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag(kObstacleTag)) return;
    if (DeathAntSpawner* spawner =
            report_.Need(DeathAntSpawner::instance,
                         "no DeathAntSpawner instance is registered, so no dead ant is shown")) {
        spawner->FoodSpawnAnt(&Object());
    }
    // Hidden even when no spawner was found, and only after the spawner has been handed the
    // object.
    Object().SetActive(false);
}
