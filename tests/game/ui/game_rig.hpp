#pragma once
// Headless game scenes built in code for the follower and HUD tests: the stage managers the
// HUD and the followers talk to, the sound pools and the HUD itself. Each builder adds its
// objects to a scene that is being built; load the scene to make them live.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/audio/audio_source.hpp"
#include "engine/bootstrap/engine_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "game/game_types.hpp"
#include "game/run/fever_manager.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace game_rig {

inline constexpr float kFrame = 1.0f / 60;

// The managers every game scene has: the event hub, the stage counters, the statues (statue 0
// of `bricks` free bricks, statue 1 of five, then the completion effect, and the 24 king
// bricks) and fever mode.
struct Managers {
    EventManager* events = nullptr;
    StageManager* stage = nullptr;
    StatueManager* statue = nullptr;
    FeverManager* fever = nullptr;
};

inline Managers BuildManagers(engine::Engine& e, engine::Scene& s, int bricks = 10) {
    Managers m;
    engine::SceneObject* root = e.CreateObjectIn(s, "Managers");
    m.events = e.CreateObjectIn(s, "Events", root)->AddComponent<EventManager>();
    m.stage = e.CreateObjectIn(s, "Stage", root)->AddComponent<StageManager>();
    engine::SceneObject* statues = e.CreateObjectIn(s, "Statues", root);
    m.statue = statues->AddComponent<StatueManager>();
    for (int n = 0; n < 2; ++n) {
        engine::SceneObject* statue = e.CreateObjectIn(s, "Statue" + std::to_string(n), statues);
        for (int i = 0; i < (n == 0 ? bricks : 5); ++i) {
            e.CreateObjectIn(s, "Brick" + std::to_string(i), statue)->SetActive(false);
        }
    }
    e.CreateObjectIn(s, "Complete", statues)->SetActive(false);
    engine::SceneObject* kings = e.CreateObjectIn(s, "KingBricks", root);
    for (int i = 0; i < StatueManager::kKingBricks; ++i) {
        m.statue->kingTemp[i] = e.CreateObjectIn(s, "King" + std::to_string(i), kings);
    }
    m.fever = e.CreateObjectIn(s, "Fever", root)->AddComponent<FeverManager>();
    return m;
}

// The four pools of ten sources (each with a clip, so that Play counts) and the two single
// sources. `poolSize` below ten makes a bad layout.
struct AudioRig {
    AudioManager* manager = nullptr;
    std::array<engine::SceneObject*, 4> parents{};  // getItem, deathAnt, goldMove, goldDrop

    engine::AudioSource& Source(int pool, int index) const {
        return *parents[pool]->Child(index)->GetComponent<engine::AudioSource>();
    }
    int Plays(int pool, int index) const { return Source(pool, index).PlayCount(); }
    int TotalPlays(int pool) const {
        int total = 0;
        for (int i = 0; i < parents[pool]->ChildCount(); ++i) total += Plays(pool, i);
        return total;
    }
};
enum Pool { kGetItem = 0, kDeathAnt = 1, kGoldMove = 2, kGoldDrop = 3 };

inline AudioRig BuildAudio(engine::Engine& e, engine::Scene& s, int poolSize = 10) {
    AudioRig rig;
    engine::SceneObject* root = e.CreateObjectIn(s, "Audio");
    rig.manager = root->AddComponent<AudioManager>();
    const char* names[] = {"GetItem", "DeathAnt", "GoldMove", "GoldDrop"};
    for (int p = 0; p < 4; ++p) {
        rig.parents[p] = e.CreateObjectIn(s, names[p], root);
        for (int i = 0; i < poolSize; ++i) {
            e.CreateObjectIn(s, names[p] + std::to_string(i), rig.parents[p])
                ->AddComponent<engine::AudioSource>()
                ->clip = names[p];
        }
    }
    rig.manager->getItem = rig.parents[kGetItem];
    rig.manager->deathAnt = rig.parents[kDeathAnt];
    rig.manager->goldMove = rig.parents[kGoldMove];
    rig.manager->goldDrop = rig.parents[kGoldDrop];
    auto single = [&](const char* name) {
        auto* source = e.CreateObjectIn(s, name, root)->AddComponent<engine::AudioSource>();
        source->clip = name;
        return source;
    };
    rig.manager->mergeBaby = single("Merge");
    rig.manager->clearCheer = single("Cheer");
    return rig;
}

// The HUD: a canvas with both gauge groups (fill, text, icon), the fail screen, the caption,
// the next and fever buttons, the options panel (hidden) and the two toggles.
struct HudRig {
    UIManager* hud = nullptr;
    engine::SceneObject* babySet = nullptr;
    engine::SceneObject* goldSet = nullptr;
    engine::SceneObject* babyIcon = nullptr;
    engine::SceneObject* goldIcon = nullptr;
    engine::Image* babyFill = nullptr;
    engine::Image* goldFill = nullptr;
    engine::Text* babyText = nullptr;
    engine::Text* goldText = nullptr;
    engine::Text* levelText = nullptr;
    engine::Image* failImage = nullptr;
    engine::SceneObject* nextBtn = nullptr;
    engine::SceneObject* feverBtn = nullptr;
    engine::RectTransform* optionSet = nullptr;
    engine::Image* hapticBtn = nullptr;
    engine::Image* soundBtn = nullptr;
};

inline HudRig BuildHud(engine::Engine& e, engine::Scene& s) {
    HudRig rig;
    engine::SceneObject* canvas = e.CreateObjectIn(s, "Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto gauge = [&](const char* name, engine::Image*& fill, engine::Text*& text,
                     engine::SceneObject*& icon) {
        engine::SceneObject* set = e.CreateObjectIn(s, name, canvas);
        fill = e.CreateObjectIn(s, "Fill", set)->AddComponent<engine::Image>();
        text = e.CreateObjectIn(s, "Text", set)->AddComponent<engine::Text>();
        icon = e.CreateObjectIn(s, "Icon", set);
        return set;
    };
    rig.babySet = gauge("BabySet", rig.babyFill, rig.babyText, rig.babyIcon);
    rig.goldSet = gauge("GoldSet", rig.goldFill, rig.goldText, rig.goldIcon);
    rig.failImage = e.CreateObjectIn(s, "Fail", canvas)->AddComponent<engine::Image>();
    rig.failImage->color = {0, 0, 0, 0};
    rig.levelText = e.CreateObjectIn(s, "Level", canvas)->AddComponent<engine::Text>();
    rig.nextBtn = e.CreateObjectIn(s, "Next", canvas);
    rig.nextBtn->SetActive(false);
    rig.feverBtn = e.CreateObjectIn(s, "FeverButton", canvas);
    engine::SceneObject* options = e.CreateObjectIn(s, "Options", canvas);
    options->SetLocalPosition({0, 500, 0});
    rig.optionSet = options->AddComponent<engine::RectTransform>();
    rig.optionSet->anchoredPosition = {0, 500};
    rig.hapticBtn = e.CreateObjectIn(s, "Haptic", canvas)->AddComponent<engine::Image>();
    rig.soundBtn = e.CreateObjectIn(s, "Sound", canvas)->AddComponent<engine::Image>();

    UIManager* hud = rig.hud = e.CreateObjectIn(s, "HUD")->AddComponent<UIManager>();
    hud->babySet = rig.babySet;
    hud->goldSet = rig.goldSet;
    hud->failImage = rig.failImage;
    hud->babyFill = rig.babyFill;
    hud->goldFill = rig.goldFill;
    hud->babyText = rig.babyText;
    hud->goldText = rig.goldText;
    hud->levelText = rig.levelText;
    hud->nextBtn = rig.nextBtn;
    hud->feverBtn = rig.feverBtn;
    hud->optionSet = rig.optionSet;
    hud->hapticBtn = rig.hapticBtn;
    hud->soundBtn = rig.soundBtn;
    hud->hapticSprite = {"haptic_on", "haptic_off"};
    hud->soundSprite = {"sound_on", "sound_off"};
    return rig;
}

// An engine with every game type registered and the SDK doubles the managers reach for.
class GameSceneTest : public ::testing::Test {
  protected:
    GameSceneTest() {
        engine::Log::SetStderrEnabled(false);
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        engine_.SetService<engine::AdMediation>(
            std::make_unique<engine::RecordingAdMediation>(engine_));
        engine_.SetService<engine::Haptics>(std::make_unique<engine::RecordingHaptics>(engine_));
    }
    ~GameSceneTest() override { engine::Log::SetStderrEnabled(true); }

    // Builds the scene with `build` and loads it; the first frame has not run yet.
    template <class Build>
    void Load(Build build) {
        engine_.AddScene("test", [build](engine::Scene& s) {
            build(s);
            return true;
        });
        ASSERT_TRUE(engine_.LoadScene(0));
    }
    void Frames(int count) { engine_.RunFrames(count, kFrame); }

    engine::LogCapture log_;
    engine::Engine engine_;
};

}  // namespace game_rig
