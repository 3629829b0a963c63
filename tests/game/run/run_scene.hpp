#pragma once
// A small game scene built in code around the player ant, run headless at 1/60 s a frame:
// the player with its four children, 30 followers and 20 gold pieces; the road, walls, ground
// planes and statue stand it switches; the event hub, stage counters, road tiling, statue
// progress, dead ants, workers, fever and the follow camera. The HUD and the sound pools are
// left out: the player reports each of them once and goes on without.
//
// The player starts switched off, as in the game; StartRun() does what the title screen's
// first touch does. Contacts are handed to the player directly (Touch) by things placed far
// off the road, so that the physics world never reports them a second time.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings.hpp"
#include "game/actors/food_man.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"
#include "tests/game/support/game_parts.hpp"

namespace run_test {

using game_test::kFrame;
using game_test::Maker;

inline constexpr engine::Vec3 kFarAway{10000, -10000, 0};

class RunScene;

struct SceneOptions {
    // Bricks of each statue, in order (at least two statues).
    std::vector<int> statueBricks{10, 10};
    // Stored "IsHaptic" before the scene loads; absent when negative.
    int storedHaptic = -1;
    // Stored "FBStageLevel" before the scene loads; absent when 0.
    int storedStage = 0;
    // Layout faults for the checks at creation.
    int broodSize = PlayerController::kBroodSize;
    int babyWithoutAnt = -1;
    int goldPieces = PlayerController::kMaxGold;
    int standChildren = 3;
    int cameras = FollowCam::kCameraCount;
    // Runs once everything is built, before the scene goes live.
    std::function<void(RunScene&)> alter;
};

// Options with some values changed: Options([](SceneOptions& o) { o.broodSize = 29; }).
template <class Change>
SceneOptions Options(Change change) {
    SceneOptions options;
    change(options);
    return options;
}

inline float SignedYaw(const engine::SceneObject& o) {
    return engine::DeltaAngle(0, o.LocalEulerAngles().y);
}

class RunScene : public game_test::GameTest {
  public:  // the layout checks change the scene through `SceneOptions::alter`
    // The finger is the input's source from the start, as on a device.
    RunScene() { Pointer(); }

    void Build(const SceneOptions& options = {}) {
        haptics = &Install<engine::Haptics, engine::RecordingHaptics>();
        sdk = &Install<engine::AdMediation, engine::RecordingAdMediation>();
        auto& materials = engine_.GetService<engine::MaterialLibrary>();
        antMaterial = &materials.Define("Ant");
        materials.Define("Road");
        if (options.storedHaptic >= 0) Store().SetInt("IsHaptic", options.storedHaptic);
        if (options.storedStage > 0) Store().SetInt("FBStageLevel", options.storedStage);
        Load([&](Maker& make) { BuildScene(make, options); });
    }

    // The title screen's first touch: the player wakes, runs and the run camera goes live.
    void StartRun() {
        player->SetEnabled(true);
        player->StartAnimation();
        cam->StartCamAction();
        Frames(1);
    }

    // A trigger of that tag, placed where nothing runs into it.
    engine::Collider& Thing(const std::string& tag, engine::Vec3 at = kFarAway) {
        return *make_.Trigger(tag, at);
    }
    void Touch(engine::Collider& other) { playerObject->SendTriggerEnter(other); }
    void Feed(int level, int count) {
        engine::Collider& food = Thing(level == 1 ? "Food1" : "Food2");
        for (int i = 0; i < count; ++i) Touch(food);
    }
    // Grows through full broods; each growth is given time to complete.
    void GrowTo(int level) {
        for (int from = player->antLevel; from < level; ++from) {
            Feed(from, PlayerController::kBroodSize);
            Frames(90);
        }
    }

    // A food man carrying `gold` pieces; on layer 9 unless told otherwise.
    FoodMan* MakeFoodMan(engine::Vec3 at, int gold, int layer = 9) {
        engine::SceneObject* man = make_.Hidden("FoodMan");
        man->SetPosition(at);
        man->SetLayer(layer);
        game_test::AddAnimator(*man, {{"IsRun", engine::AnimatorParameterKind::Bool, 0},
                                      {"IsGiant", engine::AnimatorParameterKind::Bool, 0},
                                      {"IsAttack", engine::AnimatorParameterKind::Trigger, 0}});
        game_test::AddKinematicBody(*man);
        man->AddComponent<engine::CapsuleCollider>();
        engine::SceneObject* hold = make_.Object("Hold", man);
        make_.Object("Raised", man);
        make_.Hidden("Burst", man);
        make_.Hidden("Sparks", man);
        engine::SceneObject* goldHolder = make_.Object("Gold", hold);
        for (int i = 0; i < gold; ++i) make_.Object("Piece", goldHolder);
        auto* food = man->AddComponent<FoodMan>();
        food->gold = goldHolder;
        food->goldParent = man->Child(1);
        food->goldCnt = gold;
        man->SetActive(true);
        return food;
    }

    engine::SceneObject* Follower(int i) const { return brood->Child(i); }
    int FollowersShown() const {
        int n = 0;
        for (engine::SceneObject* f : brood->Children()) n += f->ActiveSelf();
        return n;
    }
    int Impacts(engine::HapticImpact kind) const {
        int n = 0;
        for (engine::HapticImpact i : haptics->impacts) n += i == kind;
        return n;
    }
    // Errors the player wrote other than the managers this scene leaves out on purpose.
    std::vector<std::string> PlayerErrors() const {
        std::vector<std::string> out;
        for (const std::string& text : log_.Texts(engine::LogLevel::Error)) {
            if (text.rfind("PlayerController on", 0) != 0) continue;
            if (text.find("there is no UIManager") != std::string::npos) continue;
            if (text.find("there is no AudioManager") != std::string::npos) continue;
            out.push_back(text);
        }
        return out;
    }

    engine::RecordingHaptics* haptics = nullptr;
    engine::RecordingAdMediation* sdk = nullptr;
    engine::Material* antMaterial = nullptr;

    PlayerController* player = nullptr;
    TouchTranslate* lean = nullptr;
    FeverManager* fever = nullptr;
    FollowCam* cam = nullptr;
    EventManager* events = nullptr;
    StageManager* stage = nullptr;
    StatueManager* statues = nullptr;
    LevelManager* levels = nullptr;
    engine::Animator* antAnim = nullptr;
    engine::CameraBrain* brain = nullptr;

    engine::SceneObject* playerObject = nullptr;
    engine::SceneObject* pivot = nullptr;
    engine::SceneObject* model = nullptr;
    engine::SceneObject* fallen = nullptr;
    engine::SceneObject* brood = nullptr;
    engine::SceneObject* aura = nullptr;
    engine::SceneObject* goldSet = nullptr;
    engine::SceneObject* road = nullptr;
    engine::SceneObject* wallLeft = nullptr;
    engine::SceneObject* wallRight = nullptr;
    engine::SceneObject* firstPlane = nullptr;
    engine::SceneObject* secondPlane = nullptr;
    engine::SceneObject* stand = nullptr;
    engine::SceneObject* clearEffect = nullptr;
    engine::SceneObject* growthEffect = nullptr;
    engine::SceneObject* feverEffect = nullptr;
    engine::SceneObject* camSet = nullptr;
    engine::SceneObject* deadAnts = nullptr;

  private:
    // Formation slot of follower i: five across, rows behind the player.
    static engine::Vec3 FollowerSlot(int i) {
        return {(i % 5 - 2) * 0.1f, 0, -0.3f - (i / 5) * 0.1f};
    }

    void BuildScene(Maker& make, const SceneOptions& options) {
        // Managers.
        events = make.With<EventManager>("Events");
        stage = make.With<StageManager>("Stage");

        engine::SceneObject* statueRoot = make.Object("Statues");
        for (size_t i = 0; i < options.statueBricks.size(); ++i) {
            engine::SceneObject* statue = make.Hidden("Statue" + std::to_string(i), statueRoot);
            for (int b = 0; b < options.statueBricks[i]; ++b) {
                make.Hidden("Brick" + std::to_string(b), statue);
            }
        }
        make.Hidden("Completion", statueRoot);
        engine::SceneObject* kings = make.Object("KingBricks");
        statues = statueRoot->AddComponent<StatueManager>();
        for (int i = 0; i < StatueManager::kKingBricks; ++i) {
            statues->kingTemp[i] = make.Hidden("King" + std::to_string(i), kings);
        }

        engine::SceneObject* deadTemplate = make.Hidden("DeadAntTemplate");
        deadAnts = make.Object("DeadAnts");
        deadAnts->AddComponent<DeathAntSpawner>()->antBlood = deadTemplate;

        engine::SceneObject* workerTemplate = make.Hidden("WorkerTemplate");
        engine::SceneObject* stones = make.Object("Stones", workerTemplate);
        make.Hidden("Stone0", stones);
        make.Hidden("Stone1", stones);
        workerTemplate->AddComponent<AntWorker>()->myRock = stones;
        make.With<WorkerManager>("Workers")->worker = workerTemplate;

        make.With<TimeInterstitialShower>("Pacer");  // interval 0: always due

        feverEffect = make.Object("FeverEffect");
        fever = make.With<FeverManager>("Fever");
        fever->antMat = "Ant";
        fever->defaultCol1 = {10, 20, 30, 255};
        fever->defaultCol2 = {0, 0, 0, 255};
        fever->feverCol1 = {255, 0, 0, 255};
        fever->feverCol2 = {255, 128, 0, 255};
        fever->feverEffect = feverEffect;

        engine::SceneObject* mainCamera = make.Object("Main Camera");
        mainCamera->AddComponent<engine::Camera>();
        brain = mainCamera->AddComponent<engine::CameraBrain>();
        camSet = make.Object("CamSet");
        for (int i = 0; i < options.cameras; ++i) {
            engine::SceneObject* vcam = make.Object("VCam" + std::to_string(i), camSet);
            vcam->AddComponent<engine::VirtualCamera>()->blendTime = 0;
            vcam->SetActive(i <= 1);
        }
        cam = make.With<FollowCam>("Cams");
        cam->CamSet = camSet;

        // The road and the end of the stage.
        road = make.Object("Road");
        road->SetLocalScale({1.5f, 1, 3000});
        road->AddComponent<engine::MeshRenderer>()->SetMaterialName("Road");
        levels = make.With<LevelManager>("Level");
        levels->road = road->GetComponent<engine::MeshRenderer>();
        wallLeft = make.Object("WallLeft");
        wallRight = make.Object("WallRight");
        wallLeft->SetLocalPosition({-0.75f, -0.3f, 749});
        wallRight->SetLocalPosition({0.75f, -0.3f, 749});
        firstPlane = make.Object("FirstPlane");
        firstPlane->SetPosition({0, -0.5f, 0});
        secondPlane = make.Object("SecondPlane");
        secondPlane->SetPosition({0, -7, 0});
        stand = make.Object("StatueStand");
        stand->SetLocalPosition({0, -400, 0});
        for (int i = 0; i < options.standChildren; ++i) {
            engine::SceneObject* part = make.Object("Part" + std::to_string(i), stand);
            if (i == 2) part->SetActive(false);  // the top, raised with the stand
        }
        clearEffect = make.Hidden("ClearEffect");
        growthEffect = make.Hidden("GrowthEffect");
        engine::SceneObject* goldEffect = make.Hidden("GoldEffect");

        // The player.
        game_test::PlayerAnt ant =
            game_test::BuildPlayer(make, {.slot = &FollowerSlot,
                                          .broodSize = options.broodSize,
                                          .babyWithoutAnt = options.babyWithoutAnt,
                                          .goldPieces = options.goldPieces,
                                          .goldEffect = goldEffect});
        playerObject = ant.object;
        pivot = ant.pivot;
        model = ant.model;
        antAnim = ant.animator;
        fallen = ant.fallen;
        brood = ant.brood;
        aura = ant.aura;
        goldSet = ant.goldSet;
        lean = playerObject->GetComponent<TouchTranslate>();
        player = ant.controller;
        player->effectPos = growthEffect;
        player->greenPlane = road;
        player->sideWall = {wallLeft, wallRight};
        player->statue = stand;
        player->clearEffect = clearEffect;
        player->firstPlane = firstPlane;
        player->secondPlane = secondPlane;
        if (options.alter) options.alter(*this);
    }
};

// The first frame (counted from 1 as frames are run) at which each watched condition held.
class Timeline {
  public:
    void Watch(std::string name, std::function<bool()> holds) {
        watches_.push_back({std::move(name), std::move(holds)});
    }
    // Runs `frames` frames, checking every watch after each one.
    void Run(engine::Engine& e, int frames) {
        for (int i = 0; i < frames; ++i) {
            e.RunFrames(1, kFrame);
            ++frame_;
            for (const auto& [name, holds] : watches_) {
                if (!first_.count(name) && holds()) first_[name] = frame_;
            }
        }
    }
    // -1 when it never held.
    int At(const std::string& name) const {
        auto it = first_.find(name);
        return it == first_.end() ? -1 : it->second;
    }

  private:
    std::vector<std::pair<std::string, std::function<bool()>>> watches_;
    std::map<std::string, int> first_;
    int frame_ = 0;
};

}  // namespace run_test
