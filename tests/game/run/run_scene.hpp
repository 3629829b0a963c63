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
#include "engine/input/headless_runner.hpp"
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
#include "game/game_types.hpp"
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

namespace run_test {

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

class RunScene : public ::testing::Test {
  public:  // the layout checks change the scene through `SceneOptions::alter`
    RunScene() {
        engine::Log::SetStderrEnabled(false);
        // Template copies (workers, dead ants) carry only registered components.
        static const bool registered = (RegisterGameTypes(), true);
        (void)registered;
    }
    ~RunScene() override { engine::Log::SetStderrEnabled(true); }

    engine::Engine& Engine() { return run.GetEngine(); }

    void Build(const SceneOptions& options = {}) {
        engine::Engine& e = Engine();
        auto recordingHaptics = std::make_unique<engine::RecordingHaptics>(e);
        haptics = recordingHaptics.get();
        e.SetService<engine::Haptics>(std::move(recordingHaptics));
        auto recordingSdk = std::make_unique<engine::RecordingAdMediation>(e);
        sdk = recordingSdk.get();
        e.SetService<engine::AdMediation>(std::move(recordingSdk));
        auto& materials = e.GetService<engine::MaterialLibrary>();
        antMaterial = &materials.Define("Ant");
        materials.Define("Road");
        if (options.storedHaptic >= 0)
            engine::Settings::Store().SetInt("IsHaptic", options.storedHaptic);
        if (options.storedStage > 0)
            engine::Settings::Store().SetInt("FBStageLevel", options.storedStage);

        e.AddScene("run", [&](engine::Scene& s) {
            BuildScene(s, options);
            return true;
        });
        ASSERT_TRUE(e.LoadScene(0));
    }

    // The title screen's first touch: the player wakes, runs and the run camera goes live.
    void StartRun() {
        player->SetEnabled(true);
        player->StartAnimation();
        cam->StartCamAction();
        run.RunFrames(1);
    }

    // A trigger of that tag, placed where nothing runs into it.
    engine::Collider& Thing(const std::string& tag, engine::Vec3 at = kFarAway) {
        engine::SceneObject* o = Engine().CreateObject(tag);
        o->SetTag(tag);
        o->SetPosition(at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        return *box;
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
            run.RunFrames(90);
        }
    }

    // A food man carrying `gold` pieces; on layer 9 unless told otherwise.
    FoodMan* MakeFoodMan(engine::Vec3 at, int gold, int layer = 9) {
        engine::Engine& e = Engine();
        engine::SceneObject* man = e.CreateObject("FoodMan");
        man->SetActive(false);
        man->SetPosition(at);
        man->SetLayer(layer);
        auto* anim = man->AddComponent<engine::Animator>();
        anim->parameters = {{"IsRun", engine::AnimatorParameterKind::Bool, 0},
                            {"IsGiant", engine::AnimatorParameterKind::Bool, 0},
                            {"IsAttack", engine::AnimatorParameterKind::Trigger, 0}};
        auto* body = man->AddComponent<engine::RigidBody>();
        body->isKinematic = true;
        body->useGravity = false;
        man->AddComponent<engine::CapsuleCollider>();
        engine::SceneObject* hold = e.CreateObject("Hold", man);
        e.CreateObject("Raised", man);
        e.CreateObject("Burst", man)->SetActive(false);
        e.CreateObject("Sparks", man)->SetActive(false);
        engine::SceneObject* goldHolder = e.CreateObject("Gold", hold);
        for (int i = 0; i < gold; ++i) e.CreateObject("Piece", goldHolder);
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
        for (const std::string& text : log.Texts(engine::LogLevel::Error)) {
            if (text.rfind("PlayerController on", 0) != 0) continue;
            if (text.find("there is no UIManager") != std::string::npos) continue;
            if (text.find("there is no AudioManager") != std::string::npos) continue;
            out.push_back(text);
        }
        return out;
    }

    engine::LogCapture log;
    engine::HeadlessRunner run;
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
    void BuildScene(engine::Scene& s, const SceneOptions& options) {
        engine::Engine& e = Engine();
        auto make = [&](const std::string& name, engine::SceneObject* parent = nullptr) {
            return e.CreateObjectIn(s, name, parent);
        };

        // Managers.
        events = make("Events")->AddComponent<EventManager>();
        stage = make("Stage")->AddComponent<StageManager>();

        engine::SceneObject* statueRoot = make("Statues");
        for (size_t i = 0; i < options.statueBricks.size(); ++i) {
            engine::SceneObject* statue = make("Statue" + std::to_string(i), statueRoot);
            statue->SetActive(false);
            for (int b = 0; b < options.statueBricks[i]; ++b) {
                make("Brick" + std::to_string(b), statue)->SetActive(false);
            }
        }
        make("Completion", statueRoot)->SetActive(false);
        engine::SceneObject* kings = make("KingBricks");
        statues = statueRoot->AddComponent<StatueManager>();
        for (int i = 0; i < StatueManager::kKingBricks; ++i) {
            engine::SceneObject* king = make("King" + std::to_string(i), kings);
            king->SetActive(false);
            statues->kingTemp[i] = king;
        }

        engine::SceneObject* deadTemplate = make("DeadAntTemplate");
        deadTemplate->SetActive(false);
        deadAnts = make("DeadAnts");
        deadAnts->AddComponent<DeathAntSpawner>()->antBlood = deadTemplate;

        engine::SceneObject* workerTemplate = make("WorkerTemplate");
        workerTemplate->SetActive(false);
        engine::SceneObject* stones = make("Stones", workerTemplate);
        make("Stone0", stones)->SetActive(false);
        make("Stone1", stones)->SetActive(false);
        workerTemplate->AddComponent<AntWorker>()->myRock = stones;
        make("Workers")->AddComponent<WorkerManager>()->worker = workerTemplate;

        make("Pacer")->AddComponent<TimeInterstitialShower>();  // interval 0: always due

        feverEffect = make("FeverEffect");
        fever = make("Fever")->AddComponent<FeverManager>();
        fever->antMat = "Ant";
        fever->defaultCol1 = {10, 20, 30, 255};
        fever->defaultCol2 = {0, 0, 0, 255};
        fever->feverCol1 = {255, 0, 0, 255};
        fever->feverCol2 = {255, 128, 0, 255};
        fever->feverEffect = feverEffect;

        engine::SceneObject* mainCamera = make("Main Camera");
        mainCamera->AddComponent<engine::Camera>();
        brain = mainCamera->AddComponent<engine::CameraBrain>();
        camSet = make("CamSet");
        for (int i = 0; i < options.cameras; ++i) {
            engine::SceneObject* vcam = make("VCam" + std::to_string(i), camSet);
            vcam->AddComponent<engine::VirtualCamera>()->blendTime = 0;
            vcam->SetActive(i <= 1);
        }
        cam = make("Cams")->AddComponent<FollowCam>();
        cam->CamSet = camSet;

        // The road and the end of the stage.
        road = make("Road");
        road->SetLocalScale({1.5f, 1, 3000});
        road->AddComponent<engine::MeshRenderer>()->SetMaterialName("Road");
        levels = make("Level")->AddComponent<LevelManager>();
        levels->road = road->GetComponent<engine::MeshRenderer>();
        wallLeft = make("WallLeft");
        wallRight = make("WallRight");
        wallLeft->SetLocalPosition({-0.75f, -0.3f, 749});
        wallRight->SetLocalPosition({0.75f, -0.3f, 749});
        firstPlane = make("FirstPlane");
        firstPlane->SetPosition({0, -0.5f, 0});
        secondPlane = make("SecondPlane");
        secondPlane->SetPosition({0, -7, 0});
        stand = make("StatueStand");
        stand->SetLocalPosition({0, -400, 0});
        for (int i = 0; i < options.standChildren; ++i) {
            engine::SceneObject* part = make("Part" + std::to_string(i), stand);
            if (i == 2) part->SetActive(false);  // the top, raised with the stand
        }
        clearEffect = make("ClearEffect");
        clearEffect->SetActive(false);
        growthEffect = make("GrowthEffect");
        growthEffect->SetActive(false);
        engine::SceneObject* goldEffect = make("GoldEffect");
        goldEffect->SetActive(false);

        // The player.
        playerObject = make("Player");
        pivot = make("Pivot", playerObject);
        model = make("Model", pivot);
        model->SetLocalEulerAngles({20, 0, 0});
        antAnim = model->AddComponent<engine::Animator>();
        antAnim->parameters = {{"IsRun", engine::AnimatorParameterKind::Bool, 0},
                               {"IsDance", engine::AnimatorParameterKind::Trigger, 0}};
        fallen = make("Fallen", playerObject);
        fallen->SetActive(false);
        brood = make("Brood", playerObject);
        for (int i = 0; i < options.broodSize; ++i) {
            engine::SceneObject* baby = make("Baby" + std::to_string(i), brood);
            baby->SetLocalPosition({(i % 5 - 2) * 0.1f, 0, -0.3f - (i / 5) * 0.1f});
            baby->SetLocalScale({0, 0, 0});
            baby->SetActive(false);
            engine::SceneObject* babyPivot = make("Pivot", baby);
            auto* babyAnim = make("Model", babyPivot)->AddComponent<engine::Animator>();
            babyAnim->parameters = {{"IsRun", engine::AnimatorParameterKind::Bool, 1}};
            if (i != options.babyWithoutAnt) baby->AddComponent<BabyAnt>();
        }
        brood->AddComponent<BabyReset>();
        aura = make("Aura", playerObject);
        aura->SetActive(false);
        goldSet = make("GoldSet", playerObject);
        for (int i = 0; i < options.goldPieces; ++i) {
            engine::SceneObject* piece = make("Gold" + std::to_string(i), goldSet);
            piece->SetLocalPosition({0, 0.2f + 0.05f * i, 0});
            piece->SetLocalScale({0, 0, 0});
            piece->SetActive(false);
            piece->AddComponent<TestJump>()->effect = goldEffect;
        }
        auto* body = playerObject->AddComponent<engine::RigidBody>();
        body->isKinematic = true;
        body->useGravity = false;
        playerObject->AddComponent<engine::BoxCollider>();
        lean = playerObject->AddComponent<TouchTranslate>();
        player = playerObject->AddComponent<PlayerController>();
        player->SetEnabled(false);
        player->effectPos = growthEffect;
        player->antAni = antAnim;
        player->greenPlane = road;
        player->sideWall = {wallLeft, wallRight};
        player->statue = stand;
        player->goldSet = goldSet;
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
    void Run(engine::HeadlessRunner& run, int frames) {
        for (int i = 0; i < frames; ++i) {
            run.RunFrames(1);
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
