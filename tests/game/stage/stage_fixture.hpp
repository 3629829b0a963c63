#pragma once
// A headless game scene with the stage-flow managers: the stage counters and the event hub,
// food and obstacle containers with one layout per layout index, the level manager with its
// road, and optionally a title screen. Settings go to a file in a fresh directory, so that
// what a clear flushes can be read back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/tutorial_manager.hpp"
#include "tests/game/support/game_test.hpp"

namespace stage_test {

using game_test::kFrame;
using game_test::Maker;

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
    std::function<void(Maker&)> extra;
};

class StageTest : public game_test::GameTest {
  protected:
    StageTest() : settingsFile_(UseSettingsFile()) {
        engine_.GetService<engine::MaterialLibrary>().Define("Road");
    }

    // The values of the settings file as it is on disk now.
    nlohmann::json StoredValues() const {
        return nlohmann::json::parse(engine::testing::ReadBytes(settingsFile_))["values"];
    }

    void Launch(StageSceneOptions options = {}) {
        options_ = std::move(options);
        Load([this](Maker& make) { Build(make); });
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

    StageSceneOptions options_;

  private:
    // A per-stage container: its manager, and `count` hidden layouts "Layout 0", ... each
    // filled by `fill`; every item carries a probe of its moments.
    template <class Manager>
    static void AddContainer(Maker& make, const char* name, int count,
                             const std::function<void(Maker&, engine::SceneObject&)>& fill) {
        engine::SceneObject* container = make.Object(name);
        container->AddComponent<Manager>();
        for (int k = 0; k < count; ++k) {
            fill(make, *make.Hidden("Layout " + std::to_string(k), container));
        }
    }
    static void AddProbes(Maker& make, engine::SceneObject& parent, const char* name, int count) {
        for (int i = 0; i < count; ++i) {
            make.With<MomentProbe>(std::string(name) + " " + std::to_string(i), &parent);
        }
    }

    void Build(Maker& make) {
        engine::SceneObject* managers = make.Object("Managers");
        managers->AddComponent<StageManager>();
        managers->AddComponent<EventManager>();

        if (options_.food) {
            AddContainer<FoodManager>(
                make, "Food", options_.foodLayouts, [this](Maker& m, engine::SceneObject& layout) {
                    for (int g = 0; g < options_.groupsPerLayout; ++g) {
                        engine::SceneObject* grp = m.Object("Group " + std::to_string(g), &layout);
                        grp->SetActive(g != 1);
                        AddProbes(m, *grp, "Item", options_.itemsPerGroup);
                    }
                });
        }
        if (options_.obstacles) {
            AddContainer<ObstacleManager>(make, "Obstacles", options_.obstacleLayouts,
                                          [this](Maker& m, engine::SceneObject& layout) {
                                              AddProbes(m, layout, "Obstacle",
                                                        options_.obstaclesPerLayout);
                                          });
        }

        engine::SceneObject* road = make.Object("Road");
        auto* renderer = road->AddComponent<engine::MeshRenderer>();
        renderer->SetMaterialName("Road");
        make.With<LevelManager>("Level")->road = renderer;

        if (options_.title) {
            engine::SceneObject* canvas = make.Object("Canvas");
            auto* tutorial = canvas->AddComponent<TutorialManager>();
            tutorial->titleUI[0] = make.Object("Logo", canvas);
            tutorial->titleUI[1] = make.Object("TapToStart", canvas);
            tutorial->tutorialImgae = make.Object("Tutorial", canvas);
        }
        if (options_.extra) options_.extra(make);
    }

    std::filesystem::path settingsFile_;
};

}  // namespace stage_test
