#pragma once
// A headless game scene with the stage-flow managers: the stage counters and the event hub,
// food and obstacle containers with one layout per layout index, the level manager with its
// road, and optionally a title screen. Settings go to a file in a fresh directory, so that
// what a clear flushes can be read back.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "tests/support/temp_dir.hpp"

namespace stage_test {

inline constexpr float kFrame = 1.0f / 60;
inline constexpr int kLayouts = 28;
// Frames of the hub's one-second guard at 60 frames a second.
inline constexpr int kGuardFrames = 60;

// Records the enabled and disabled moments of the object it sits on.
struct MomentProbe : engine::Behaviour {
    std::vector<std::string> moments;
    void OnEnable() override { moments.push_back("enable"); }
    void OnDisable() override { moments.push_back("disable"); }
};

struct StageSceneOptions {
    int foodLayouts = kLayouts;
    int groupsPerLayout = 3;
    int itemsPerGroup = 2;
    int obstacleLayouts = kLayouts;
    int obstaclesPerLayout = 2;
    bool food = true;
    bool obstacles = true;
    bool title = false;
    // More objects for the scene, built after the standard ones.
    std::function<void(engine::Scene&)> extra;
};

class StageTest : public ::testing::Test {
  protected:
    StageTest() {
        engine::Log::SetStderrEnabled(false);
        engine_.GetService<engine::Settings>().UseFile(SettingsFile());
        engine_.GetService<engine::MaterialLibrary>().Define("Road");
    }
    ~StageTest() override { engine::Log::SetStderrEnabled(true); }

    std::filesystem::path SettingsFile() const { return dir_.Path() / "settings.json"; }
    engine::SettingsStore& Store() { return engine::Settings::Store(); }
    // The values of the settings file as it is on disk now.
    nlohmann::json StoredValues() const {
        return nlohmann::json::parse(engine::testing::ReadBytes(SettingsFile()))["values"];
    }

    void Launch(StageSceneOptions options = {}) {
        options_ = options;
        engine_.AddScene("game", [this](engine::Scene& s) {
            Build(s);
            return true;
        });
        ASSERT_TRUE(engine_.LoadScene("game"));
    }

    void Frames(int count) { engine_.RunFrames(count, kFrame); }

    // Installs a service double under its interface, as the app installs the real one.
    template <class Interface, class Impl>
    Impl& Install() {
        auto service = std::make_unique<Impl>(engine_);
        Impl& ref = *service;
        engine_.SetService<Interface>(std::move(service));
        return ref;
    }

    // What the end of a stage and the clear screen's next button do, then the guard's second.
    void ClearStage() {
        stage().UpStageLevel();
        hub().NextStage();
        Frames(kGuardFrames + 1);
    }

    // ---- the scene's parts --------------------------------------------------------------
    StageManager& stage() { return *StageManager::instance; }
    EventManager& hub() { return *EventManager::instance; }
    LevelManager& level() { return *LevelManager::instance; }
    TutorialManager& title() { return *TutorialManager::instance; }
    engine::SceneObject& Find(const std::string& path) { return *engine_.FindObject(path); }

    engine::SceneObject& foodLayout(int k) { return *Find("Food").Child(k); }
    engine::SceneObject& group(int k, int g) { return *foodLayout(k).Child(g); }
    engine::SceneObject& item(int k, int g, int i) { return *group(k, g).Child(i); }
    engine::SceneObject& obstacleLayout(int k) { return *Find("Obstacles").Child(k); }
    engine::SceneObject& obstacle(int k, int i) { return *obstacleLayout(k).Child(i); }

    // Indices of the active food (or obstacle) layouts.
    std::vector<int> ActiveLayouts(const std::string& container) {
        std::vector<int> active;
        engine::SceneObject& set = Find(container);
        for (int k = 0; k < set.ChildCount(); ++k) {
            if (set.Child(k)->ActiveSelf()) active.push_back(k);
        }
        return active;
    }
    // True when food layout k looks as at the start of a stage: groups 0 and 2 shown, group
    // 1 hidden, every item there.
    bool FoodLayoutComplete(int k) {
        engine::SceneObject& layout = foodLayout(k);
        if (!layout.Child(0)->ActiveSelf() || layout.Child(1)->ActiveSelf() ||
            !layout.Child(2)->ActiveSelf())
            return false;
        for (int g = 0; g < 3; ++g) {
            for (engine::SceneObject* it : layout.Child(g)->Children()) {
                if (!it->ActiveSelf()) return false;
            }
        }
        return true;
    }
    // The changes of a played stage: an item of each group taken, group 1 shown at the
    // first growth, group 2 hidden at the end line, an obstacle hidden.
    void PlayOver(int k) {
        item(k, 0, 0).SetActive(false);
        item(k, 1, 1).SetActive(false);
        item(k, 2, 0).SetActive(false);
        group(k, 1).SetActive(true);
        group(k, 2).SetActive(false);
        obstacle(k, 1).SetActive(false);
    }

    engine::LogCapture log_;
    engine::testing::TempDir dir_;
    engine::Engine engine_;
    StageSceneOptions options_;

  private:
    void Build(engine::Scene& s) {
        engine::SceneObject* managers = engine_.CreateObjectIn(s, "Managers");
        managers->AddComponent<StageManager>();
        managers->AddComponent<EventManager>();

        if (options_.food) {
            engine::SceneObject* food = engine_.CreateObjectIn(s, "Food");
            food->AddComponent<FoodManager>();
            for (int k = 0; k < options_.foodLayouts; ++k) {
                engine::SceneObject* layout =
                    engine_.CreateObjectIn(s, "Layout " + std::to_string(k), food);
                layout->SetActive(false);
                for (int g = 0; g < options_.groupsPerLayout; ++g) {
                    engine::SceneObject* grp =
                        engine_.CreateObjectIn(s, "Group " + std::to_string(g), layout);
                    grp->SetActive(g != 1);
                    for (int i = 0; i < options_.itemsPerGroup; ++i) {
                        engine_.CreateObjectIn(s, "Item " + std::to_string(i), grp)
                            ->AddComponent<MomentProbe>();
                    }
                }
            }
        }
        if (options_.obstacles) {
            engine::SceneObject* obstacles = engine_.CreateObjectIn(s, "Obstacles");
            obstacles->AddComponent<ObstacleManager>();
            for (int k = 0; k < options_.obstacleLayouts; ++k) {
                engine::SceneObject* layout =
                    engine_.CreateObjectIn(s, "Layout " + std::to_string(k), obstacles);
                layout->SetActive(false);
                for (int i = 0; i < options_.obstaclesPerLayout; ++i) {
                    engine_.CreateObjectIn(s, "Obstacle " + std::to_string(i), layout)
                        ->AddComponent<MomentProbe>();
                }
            }
        }

        engine::SceneObject* road = engine_.CreateObjectIn(s, "Road");
        auto* renderer = road->AddComponent<engine::MeshRenderer>();
        renderer->SetMaterialName("Road");
        auto* levels = engine_.CreateObjectIn(s, "Level")->AddComponent<LevelManager>();
        levels->road = renderer;

        if (options_.title) {
            engine::SceneObject* canvas = engine_.CreateObjectIn(s, "Canvas");
            auto* tutorial = canvas->AddComponent<TutorialManager>();
            tutorial->titleUI[0] = engine_.CreateObjectIn(s, "Logo", canvas);
            tutorial->titleUI[1] = engine_.CreateObjectIn(s, "TapToStart", canvas);
            tutorial->tutorialImgae = engine_.CreateObjectIn(s, "Tutorial", canvas);
        }
        if (options_.extra) options_.extra(s);
    }
};

}  // namespace stage_test
