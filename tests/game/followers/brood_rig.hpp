#pragma once
// The follower scenes: the game scene's managers, sound pools and HUD, the dead-ant spawner
// and the player ant with its brood of 30, each follower a small trigger sphere at its
// formation slot so that the physics world reports its contacts. Every scene value of the
// player is set; the player behaviour starts switched off, as on the title screen, so the ant
// stands still while a test moves it by hand.

#include <string>

#include "engine/effects/effect.hpp"
#include "engine/math/rotation.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "tests/game/support/game_parts.hpp"

namespace game_test {

inline constexpr int kBrood = PlayerController::kBroodSize;

// Slot i of the formation: five across, 0.25 apart, rows 0.5 apart behind the ant.
inline engine::Vec3 Slot(int i) {
    return {((i % 5) - 2) * 0.25f, 0, -1.0f - (i / 5) * 0.5f};
}

// The player ant as a small trigger box, its followers as trigger spheres, and the road and
// stage props it keeps in its scene values (bare objects under "World").
inline PlayerAnt BuildBrood(Maker& make) {
    PlayerAnt ant = BuildPlayer(make, {.slot = &Slot});
    auto* box = ant.object->GetComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = engine::Vec3(0.1f);
    for (engine::SceneObject* baby : ant.babies) {
        auto* sphere = baby->AddComponent<engine::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.05f;
    }

    engine::SceneObject* world = make.Object("World");
    auto prop = [&](const char* name) { return make.Object(name, world); };
    PlayerController* pc = ant.controller;
    pc->effectPos = prop("GrowEffect");
    pc->greenPlane = prop("Road");
    pc->sideWall = {prop("LeftWall"), prop("RightWall")};
    engine::SceneObject* statue = prop("StatueStand");
    pc->statue = statue;
    for (int i = 0; i < 3; ++i) make.Object("Part" + std::to_string(i), statue);
    pc->clearEffect = prop("ClearEffect");
    pc->firstPlane = prop("FirstPlane");
    pc->secondPlane = prop("SecondPlane");
    return ant;
}

// The spawner with an inactive dead-ant template (an Effect that counts its plays) at
// `templatePosition`, turned 45 degrees; `extraChildren` objects already under the spawner.
struct Spawner {
    DeathAntSpawner* spawner = nullptr;
    engine::SceneObject* object = nullptr;
    engine::SceneObject* blood = nullptr;

    engine::SceneObject& Ant(int index) const { return *object->Child(index); }
};

inline Spawner BuildSpawner(Maker& make, int extraChildren = 0,
                            engine::Vec3 templatePosition = {0, 0.01f, 3}) {
    Spawner rig;
    rig.blood = make.Object("AntBlood");
    rig.blood->SetLocalPosition(templatePosition);
    rig.blood->SetLocalEulerAngles({0, 45, 0});
    rig.blood->AddComponent<engine::Effect>()->duration = 5;
    rig.blood->SetActive(false);
    rig.object = make.Object("Spawner");
    rig.object->SetLocalPosition({0, 0, 50});
    for (int i = 0; i < extraChildren; ++i) make.Object("SceneAnt" + std::to_string(i), rig.object);
    rig.spawner = rig.object->AddComponent<DeathAntSpawner>();
    rig.spawner->antBlood = rig.blood;
    return rig;
}

// The game scene with the spawner (and `extraChildren` objects under it) and the player's
// brood, its first frame run.
class BroodTest : public GameSceneTest {
  protected:
    void Start(int extraChildren = 0) {
        GameSceneTest::Start([this, extraChildren](Maker& make) {
            spawner_ = BuildSpawner(make, extraChildren);
            brood_ = BuildBrood(make);
        });
    }

    Spawner spawner_;
    PlayerAnt brood_;
};

}  // namespace game_test
