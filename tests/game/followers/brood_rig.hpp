#pragma once
// The player ant with its brood of 30 followers, laid out as the player expects (model
// pivot, fallen model, brood holder, fever aura; every scene value set), plus the dead-ant
// spawner, the managers, the sound pools and the HUD. The player behaviour starts switched
// off, as on the title screen, so the ant stands still while a test moves it by hand.

#include <array>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/effects/effect.hpp"
#include "engine/math/rotation.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "tests/game/ui/game_rig.hpp"

namespace game_rig {

inline constexpr int kBrood = 30;

// Slot i of the formation: five across, 0.25 apart, rows 0.5 apart behind the ant.
inline engine::Vec3 Slot(int i) {
    return {((i % 5) - 2) * 0.25f, 0, -1.0f - (i / 5) * 0.5f};
}

struct Brood {
    engine::SceneObject* player = nullptr;
    PlayerController* controller = nullptr;
    engine::SceneObject* pivot = nullptr;
    engine::SceneObject* holder = nullptr;
    BabyReset* reset = nullptr;
    std::array<engine::SceneObject*, kBrood> babies{};
    std::array<BabyAnt*, kBrood> ants{};
    std::array<engine::Animator*, kBrood> animators{};
};

inline Brood BuildBrood(engine::Engine& e, engine::Scene& s) {
    Brood b;
    engine::SceneObject* player = b.player = e.CreateObjectIn(s, "Player");
    auto* body = player->AddComponent<engine::RigidBody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* box = player->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = engine::Vec3(0.1f);
    player->AddComponent<TouchTranslate>();
    PlayerController* pc = b.controller = player->AddComponent<PlayerController>();
    pc->SetEnabled(false);

    b.pivot = e.CreateObjectIn(s, "Pivot", player);
    engine::SceneObject* model = e.CreateObjectIn(s, "Model", b.pivot);
    auto* antAnimator = model->AddComponent<engine::Animator>();
    antAnimator->parameters = {{"IsRun", engine::AnimatorParameterKind::Bool, 0},
                               {"IsDance", engine::AnimatorParameterKind::Trigger, 0}};
    e.CreateObjectIn(s, "Fallen", player)->SetActive(false);
    b.holder = e.CreateObjectIn(s, "Brood", player);
    b.reset = b.holder->AddComponent<BabyReset>();
    for (int i = 0; i < kBrood; ++i) {
        engine::SceneObject* baby = e.CreateObjectIn(s, "Baby" + std::to_string(i), b.holder);
        baby->SetLocalPosition(Slot(i));
        baby->SetLocalScale(engine::Vec3(0.0f));
        baby->SetActive(false);
        auto* sphere = baby->AddComponent<engine::SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = 0.05f;
        b.ants[i] = baby->AddComponent<BabyAnt>();
        engine::SceneObject* babyPivot = e.CreateObjectIn(s, "Pivot", baby);
        b.animators[i] = e.CreateObjectIn(s, "Model", babyPivot)->AddComponent<engine::Animator>();
        b.animators[i]->parameters = {{"IsRun", engine::AnimatorParameterKind::Bool, 1}};
        b.babies[i] = baby;
    }
    e.CreateObjectIn(s, "Aura", player)->SetActive(false);

    // The road and the stage props the player keeps in its scene values.
    engine::SceneObject* world = e.CreateObjectIn(s, "World");
    auto prop = [&](const char* name) { return e.CreateObjectIn(s, name, world); };
    pc->effectPos = prop("GrowEffect");
    pc->antAni = antAnimator;
    pc->greenPlane = prop("Road");
    pc->sideWall = {prop("LeftWall"), prop("RightWall")};
    engine::SceneObject* statue = prop("StatueStand");
    pc->statue = statue;
    for (int i = 0; i < 3; ++i) e.CreateObjectIn(s, "Part" + std::to_string(i), statue);
    pc->goldSet = prop("Gold");
    pc->clearEffect = prop("ClearEffect");
    pc->firstPlane = prop("FirstPlane");
    pc->secondPlane = prop("SecondPlane");
    return b;
}

// The spawner with an inactive dead-ant template (an Effect that counts its plays) at
// `templatePosition`, turned 45 degrees; `extraChildren` objects already under the spawner.
struct Spawner {
    DeathAntSpawner* spawner = nullptr;
    engine::SceneObject* object = nullptr;
    engine::SceneObject* blood = nullptr;

    engine::SceneObject& Ant(int index) const { return *object->Child(index); }
};

inline Spawner BuildSpawner(engine::Engine& e, engine::Scene& s, int extraChildren = 0,
                            engine::Vec3 templatePosition = {0, 0.01f, 3}) {
    Spawner rig;
    rig.blood = e.CreateObjectIn(s, "AntBlood");
    rig.blood->SetLocalPosition(templatePosition);
    rig.blood->SetLocalEulerAngles({0, 45, 0});
    rig.blood->AddComponent<engine::Effect>()->duration = 5;
    rig.blood->SetActive(false);
    rig.object = e.CreateObjectIn(s, "Spawner");
    rig.object->SetLocalPosition({0, 0, 50});
    for (int i = 0; i < extraChildren; ++i) {
        e.CreateObjectIn(s, "SceneAnt" + std::to_string(i), rig.object);
    }
    rig.spawner = rig.object->AddComponent<DeathAntSpawner>();
    rig.spawner->antBlood = rig.blood;
    return rig;
}

}  // namespace game_rig
