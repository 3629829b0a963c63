// The shipped effects drawn by the renderer on a real GL context over the built game: each is
// started as the game starts it (its object shown, or a template copied), placed in front of
// the title screen's camera and sized to fill part of the view, and drawn at fixed frames.
// What an effect adds to a frame is the difference between that frame drawn with and without
// its renderer, at the same moment: plenty while it plays, nothing from the frame its Effect
// ends. The frames are kept in shots/ to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/effects/effect.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "game/actors/food_man.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "tests/engine/render/ui_frame_rig.hpp"
#include "tools/bot/headless_game.hpp"

namespace {

using engine::Rgba8;
using engine::SceneObject;
using engine::Shot;
using engine::Vec3;

constexpr int kWidth = 270;
constexpr int kHeight = 480;
constexpr float kFrame = 1.0f / 60;
// A pixel counts as the effect's when a channel moves by more than this.
constexpr int kInk = 12;
// Pixels an effect must add while it plays (of 129,600).
constexpr int kVisiblePixels = 150;

struct EffectCase {
    const char* name;
    // The effect's object as the game starts it: a scene object to show, or a template to
    // copy ("copy" true), which plays at once.
    const char* path;
    bool copy;
    float scale;  // to fill part of the title view, whatever size the game shows it at
    float drop;   // lowered by this, for effects that play high over their spot
    float duration;
    engine::EffectEndAction end;
    // `path` names a child of the first food man of the scene.
    bool onFoodMan = false;

    friend void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name; }
};

int Frames(float seconds) {
    return static_cast<int>(std::lround(seconds * 60));
}

int DifferentPixels(const Shot& a, const Shot& b) {
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgba8 p = a.pixels[i], q = b.pixels[i];
        if (std::abs(p.r - q.r) > kInk || std::abs(p.g - q.g) > kInk ||
            std::abs(p.b - q.b) > kInk) {
            ++count;
        }
    }
    return count;
}

class EffectsDrawn : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rig = engine::UiFrameRig::Create(kWidth, kHeight, error);
        ASSERT_TRUE(rig) << error;
        ASSERT_TRUE(rig->LoadUiAtlases(bot::BuiltContentDir() / "ui", "sprites", "brovik-ui"));
        ASSERT_TRUE(game.Boot(error)) << error;
        // As the app draws the game: its models, not the stand-in boxes.
        ASSERT_GT(engine::LoadBuiltModels(game.GetEngine(), bot::BuiltContentDir()), 20u);
        game.Runner().RunFrames(1);
        ASSERT_TRUE(game.Runner().RunUntil([this] { return !Find("/SplashCanvas"); }, 60 * 20));
        // The rig loads no textures: the road, white without its asphalt, is given the
        // asphalt's grey, so that light added over it shows as it does in the game.
        SceneObject* road = Find("/Road/Green Plane");
        ASSERT_NE(road, nullptr);
        road->GetComponent<engine::MeshRenderer>()->DrawnMaterial().color = {0.36f, 0.36f, 0.38f,
                                                                             1};
    }

    SceneObject* Find(const char* path) { return game.GetEngine().FindObject(path); }

    // Starts the case's effect in front of the title camera, where the player ant stands.
    SceneObject* Start(const EffectCase& c) {
        std::string path = c.path;
        if (c.onFoodMan) {
            const FoodMan* man = game.GetEngine().FindComponent<FoodMan>();
            EXPECT_NE(man, nullptr);
            if (!man) return nullptr;
            path = man->Object().Path() + "/" + path;
        }
        SceneObject* source = Find(path.c_str());
        EXPECT_NE(source, nullptr) << c.path;
        if (!source) return nullptr;
        const Vec3 spot = Find("/Player")->Position() - Vec3(0, c.drop, 0);
        SceneObject* effect = source;
        if (c.copy) {
            effect = engine::Instantiate(*source, spot, source->Rotation());
        } else {
            // An effect inside a hidden holder (a pooled dead ant) shows with its holder.
            SceneObject* shown = source;
            while (shown->Parent() && !shown->Parent()->ActiveInHierarchy()) {
                shown = shown->Parent();
            }
            // A man of the giant's road is 60 times the ant's size: his effect is taken off him.
            if (c.onFoodMan) effect->SetParent(nullptr, false);
            effect->SetPosition(spot);
            if (effect->ActiveSelf() && shown == effect) effect->SetActive(false);
            shown->SetActive(true);
            effect->SetActive(true);
        }
        effect->SetLocalScale(Vec3(c.scale));
        return effect;
    }

    // The frame as drawn, and the pixels the effect's renderer adds to it.
    int EffectPixels(SceneObject& effect, const std::string& name) {
        engine::MeshRenderer* renderer = effect.GetComponent<engine::MeshRenderer>();
        EXPECT_NE(renderer, nullptr) << effect.Path();
        if (!renderer) return 0;
        const Shot with = Draw(name);
        renderer->SetEnabled(false);
        const Shot without = Draw(name + "-without");
        renderer->SetEnabled(true);
        return DifferentPixels(with, without);
    }

    Shot Draw(const std::string& name) {
        return engine::DrawAndKeep(
            *rig, game.GetEngine(),
            std::filesystem::path(BROVIK_EFFECT_SHOTS_DIR) / (name + ".png"));
    }

    bot::HeadlessGame game;
    std::unique_ptr<engine::UiFrameRig> rig;
};

class EffectsRender : public EffectsDrawn, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectsRender, ShowsWhilePlayingAndNothingFromTheFrameItEnds) {
    const EffectCase& c = GetParam();
    SceneObject* object = Start(c);
    ASSERT_NE(object, nullptr);
    engine::Ref<SceneObject> effectObject(object);
    engine::Effect* effect = object->GetComponent<engine::Effect>();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->duration, c.duration);
    EXPECT_EQ(effect->endAction, c.end);
    ASSERT_TRUE(effect->IsPlaying());
    const int frames = Frames(c.duration);

    game.Runner().RunFrames(frames / 2);
    EXPECT_GT(EffectPixels(*object, std::string(c.name) + "-half"), kVisiblePixels);
    game.Runner().RunFrames(frames - frames / 2 - 1);
    ASSERT_TRUE(effectObject) << "gone a frame early";
    EXPECT_TRUE(effect->IsPlaying()) << "a frame before its end";

    game.Runner().RunFrames(1);
    switch (c.end) {
        case engine::EffectEndAction::Destroy:
            game.Runner().RunFrames(1);  // destroyed objects go at the end of their frame
            EXPECT_FALSE(effectObject) << "the copy is not destroyed";
            return;
        case engine::EffectEndAction::Deactivate:
            EXPECT_FALSE(object->ActiveSelf());
            return;
        case engine::EffectEndAction::None:
            EXPECT_FALSE(effect->IsPlaying());
            EXPECT_TRUE(object->ActiveInHierarchy());
            // Shown still, but faded out: it adds nothing.
            EXPECT_EQ(EffectPixels(*object, std::string(c.name) + "-end"), 0);
            return;
    }
}

// Fever's looped effects: the aura round the ant and the rays fanned behind it show, in the
// fever colour, for as long as fever lasts, and go with it.
TEST_F(EffectsDrawn, FeverShowsTheAuraAndTheRaysUntilItEnds) {
    FeverManager* fever = FeverManager::instance.Get();
    ASSERT_NE(fever, nullptr);
    SceneObject* aura = Find("/Player/Fever Aura");
    SceneObject* rays = Find("/Player/Fever Rays");
    ASSERT_NE(aura, nullptr);
    ASSERT_NE(rays, nullptr);
    EXPECT_EQ(fever->feverEffect.Get(), rays);
    // The run starts with a touch in the lower half (y counts from the bottom); the ant
    // listens to fever from then on.
    const engine::Vec2 screen = game.GetEngine().GetService<engine::Input>().ScreenSize();
    game.Runner().Pointer().Press({screen.x / 2, screen.y * 0.2f});
    game.Runner().Pointer().Release();
    game.Runner().RunFrames(2);
    ASSERT_TRUE(PlayerController::instance->Enabled()) << "the run has not started";
    fever->OnFeverMode();
    EXPECT_TRUE(aura->ActiveSelf());
    EXPECT_TRUE(rays->ActiveSelf());
    // Both loop: as visible a few frames in as a second and a half later.
    for (int frames : {5, 90}) {
        SCOPED_TRACE(frames);
        game.Runner().RunFrames(frames);
        EXPECT_GT(EffectPixels(*aura, "FeverAura-" + std::to_string(frames)), kVisiblePixels);
        EXPECT_GT(EffectPixels(*rays, "FeverRays-" + std::to_string(frames)), kVisiblePixels);
    }
    fever->OffFeverMode();
    EXPECT_FALSE(aura->ActiveSelf());
    EXPECT_FALSE(rays->ActiveSelf());
}

using End = engine::EffectEndAction;

INSTANTIATE_TEST_SUITE_P(
    Shipped, EffectsRender,
    ::testing::Values(
        EffectCase{"GrowthBurst", "/Player/Growth Effect", false, 1.5f, 0, 1.0f, End::Deactivate},
        EffectCase{"DeadAntSplash", "/Templates/Dead Ant/Splash", true, 3, 0, 0.6f, End::None},
        EffectCase{"LandingSparkle", "/Templates/Landing Effect", true, 0.08f, 0, 0.6f,
                   End::Destroy},
        // The shells burst 26 to 38 up, the strips fall from 42 to 62 up.
        EffectCase{"StatueFireworks", "/End Area/Statue Stand/Statues/Completion Effect", false,
                   0.02f, 0.6f, 2.0f, End::None},
        EffectCase{"ClearConfetti", "/End Area/Clear Effect", false, 0.01f, 0.4f, 3.0f, End::None},
        // The stars burst round a knocked man's head, 0.42 up.
        EffectCase{"FoodManStars", "Burst", false, 1.5f, 0.5f, 0.8f, End::Deactivate, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
