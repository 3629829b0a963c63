/*
 * Steps an Engine at 60 frames a second to pin down when an Effect starts, restarts, fades and
 * ends. One fixture holds a plain half-second effect; the other puts the effect beside a
 * MeshRenderer and an Animator, whose alpha and clip time follow its playback. Ends are checked
 * from both sides, still playing one frame before and finished after one more Step, so an end a
 * frame early or late fails.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/effects/effect.hpp"
#include "engine/effects/effects_types.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// A half-second spark: 30 frames.
class EffectTest : public testing::Test {
  protected:
    // The object is already active when the component is added, so the effect is playing before
    // the first frame runs.
    EffectTest() {
        effect = e.CreateObject("Spark")->AddComponent<Effect>();
        effect->duration = 0.5f;
    }

    Engine e;
    Effect* effect = nullptr;
};

TEST_F(EffectTest, RestartsOnEveryActivation) {
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->PlayCount(), 1);
    e.RunFrames(20, kFrame);
    effect->Object().SetActive(false);
    EXPECT_FALSE(effect->IsPlaying());
    effect->Object().SetActive(true);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->Elapsed(), 0);
    EXPECT_EQ(effect->PlayCount(), 2);
    // 49 frames since creation but only 29 since the restart, one short of the 30 that 0.5 s
    // takes.
    e.RunFrames(29, kFrame);
    EXPECT_TRUE(effect->IsPlaying()) << "the first run would have ended by now";
    e.Step(kFrame);
    EXPECT_FALSE(effect->IsPlaying());
}

TEST_F(EffectTest, PlayRestartsAndStopEndsWithoutTheEndAction) {
    effect->endAction = EffectEndAction::Deactivate;
    e.RunFrames(20, kFrame);
    effect->Play();
    e.RunFrames(29, kFrame);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_EQ(effect->PlayCount(), 2);
    // Stopped one frame before its end. The 60 frames that follow run past that end, so an end
    // action still pending would deactivate the object.
    effect->Stop();
    e.RunFrames(60, kFrame);
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_TRUE(effect->Object().ActiveSelf());
}

TEST_F(EffectTest, PerformsItsEndActionInTheFrameItEnds) {
    struct Case {
        EffectEndAction action;
        bool active;  // the object afterwards
        bool exists;  // still in the scene after the frame
    };
    const std::vector<Case> cases = {
        {EffectEndAction::None, true, true},
        {EffectEndAction::Deactivate, false, true},
        {EffectEndAction::Destroy, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end action " << int(c.action));
        SceneObject* object = e.CreateObject("Burst");
        auto* burst = object->AddComponent<Effect>();
        burst->duration = 0.5f;
        burst->endAction = c.action;
        // Destroy leaves `object` and `burst` dangling, so survival is read through the Ref, which
        // gives null once the object is gone. The raw pointers are used afterwards only where
        // c.exists holds.
        const Ref<SceneObject> ref = object;
        const size_t roots = e.ActiveScene().Roots().size();
        e.RunFrames(29, kFrame);
        ASSERT_TRUE(burst->IsPlaying());
        e.Step(kFrame);
        EXPECT_EQ(e.ActiveScene().Roots().size(), c.exists ? roots : roots - 1);
        EXPECT_EQ(ref.Get() != nullptr, c.exists);
        if (c.exists) {
            EXPECT_FALSE(burst->IsPlaying());
            EXPECT_EQ(object->ActiveSelf(), c.active);
            e.Destroy(object);
        }
        // A destroyed object stays in memory until the end of a frame, so one frame runs before
        // the next case counts the roots.
        e.Step(kFrame);
    }
}

TEST_F(EffectTest, CountsScaledTimeUnlessToldToCountUnscaledTime) {
    struct Case {
        float timeScale;
        bool unscaled;
        int framesToEnd;  // 0: never
    };
    // 0.5 s is 30 frames. At scale 2 each frame counts double, giving 15; at scale 0 scaled time
    // stands still, so the effect never ends; unscaled time gives 30 at either scale.
    const std::vector<Case> cases = {{2, false, 15}, {0, false, 0}, {0, true, 30}, {2, true, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.timeScale << ", unscaled " << c.unscaled);
        Time::SetScale(c.timeScale);
        effect->unscaledTime = c.unscaled;
        // Restarts the count for each case, also after the scale 0 case, which leaves the effect
        // playing.
        effect->Play();
        const int frames = c.framesToEnd > 0 ? c.framesToEnd : 600;
        e.RunFrames(frames - 1, kFrame);
        EXPECT_TRUE(effect->IsPlaying());
        e.Step(kFrame);
        EXPECT_EQ(effect->IsPlaying(), c.framesToEnd == 0);
    }
}

// A half-second flash drawn in a material of alpha 0.8 that fades in over 0.1 s and out over
// the last 0.2 s.
class FadingEffectTest : public testing::Test {
  protected:
    FadingEffectTest() {
        e.GetService<MaterialLibrary>().Define("Flash").color = {1, 1, 1, 0.8f};
        SceneObject* object = e.CreateObject("Flash");
        // Kept inactive while the components are added and set up, so that the activation below
        // starts the effect with its fades already in place. Otherwise it would start before
        // fadeIn is set, and the alpha could not be expected to be 0 from the first moment.
        object->SetActive(false);
        renderer = object->AddComponent<MeshRenderer>();
        renderer->mesh = "Fx/Flash";
        renderer->SetMaterialName("Flash");
        animator = object->AddComponent<Animator>();
        animator->defaultState = "Play";
        flash = object->AddComponent<Effect>();
        flash->duration = 0.5f;
        flash->fadeIn = 0.1f;
        flash->fadeOut = 0.2f;
        object->SetActive(true);
    }
    // What is drawn: the material's alpha times the renderer's.
    float Alpha() const { return renderer->DrawnMaterial().color.a * renderer->alpha; }

    Engine e;
    MeshRenderer* renderer = nullptr;
    Animator* animator = nullptr;
    Effect* flash = nullptr;
};

TEST_F(FadingEffectTest, FadesItsOwnRenderersAlphaInAndOutOverItsDuration) {
    EXPECT_EQ(Alpha(), 0.0f) << "from the activation";
    e.RunFrames(3, kFrame);  // 0.05 s of the 0.1 s fade-in
    EXPECT_NEAR(Alpha(), 0.4f, 1e-4f);
    e.RunFrames(3, kFrame);
    EXPECT_NEAR(Alpha(), 0.8f, 1e-4f);
    e.RunFrames(18, kFrame);  // 0.4 s: half the fade-out left
    EXPECT_NEAR(Alpha(), 0.4f, 1e-4f);
    // 29 frames in, 1/60 s of the 0.2 s fade-out is left: 0.8 * 0.083 is about 0.067.
    e.RunFrames(5, kFrame);
    EXPECT_GT(Alpha(), 0.0f);
    EXPECT_TRUE(flash->IsPlaying());
    e.Step(kFrame);  // 0.5 s: the end
    EXPECT_FALSE(flash->IsPlaying());
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(renderer->SharedMaterial().color.a, 0.8f) << "the shared material is not touched";
    EXPECT_FALSE(renderer->HasInstanceMaterial()) << "nor copied";
    e.RunFrames(10, kFrame);
    EXPECT_EQ(Alpha(), 0.0f) << "shown, but faded out";
}

TEST_F(FadingEffectTest, PlayingAgainStartsTheFadeAndTheClipOver) {
    e.RunFrames(20, kFrame);
    EXPECT_NEAR(animator->Playback().time, 20 * kFrame, 1e-4f);
    // Takes effect at once on the alpha, before any frame, and rewinds the animator: one frame
    // later its time is 1/60 s, not 21/60 s.
    flash->Play();
    EXPECT_EQ(Alpha(), 0.0f);
    e.Step(kFrame);
    EXPECT_NEAR(animator->Playback().time, kFrame, 1e-4f);
    EXPECT_NEAR(Alpha(), 0.8f / 6, 1e-4f);
}

TEST(EffectFade, IsTheShareOfTheFullAlphaAtEachMoment) {
    Effect timing;
    timing.duration = 1;
    EXPECT_EQ(timing.FadeAt(0), 1.0f) << "no fades";
    timing.fadeIn = 0.25f;
    timing.fadeOut = 0.5f;
    struct Case {
        double elapsed;
        float share;
    };
    // The rising side is elapsed / fadeIn, 0.125 / 0.25 = 0.5; the falling side is time left /
    // fadeOut, (1 - 0.75) / 0.5 = 0.5. Moments before the start or past the end give 0.
    for (const Case c : {Case{0, 0}, Case{0.125, 0.5f}, Case{0.25, 1}, Case{0.5, 1},
                         Case{0.75, 0.5f}, Case{1, 0}, Case{2, 0}, Case{-1, 0}}) {
        EXPECT_NEAR(timing.FadeAt(c.elapsed), c.share, 1e-6f) << c.elapsed;
    }
}

TEST_F(EffectTest, PlayOnASwitchedOffEffectIsRefusedWithAWarning) {
    effect->SetEnabled(false);
    LogCapture log;
    effect->Play();
    EXPECT_FALSE(effect->IsPlaying());
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"Effect on /Spark: cannot play while inactive or disabled"});
}

TEST(EffectTemplateCopy, KeepsRegisteredFieldValuesAndPlaysWhenTheCopyIsActivated) {
    // The field types are registered before Instantiate, which has to carry the values set on the
    // original over to the copy.
    RegisterEffectsTypes();
    Engine e;
    SceneObject* original = e.CreateObject("Spark");
    original->SetActive(false);
    auto* effect = original->AddComponent<Effect>();
    effect->duration = 0.25f;
    effect->endAction = EffectEndAction::Destroy;
    effect->unscaledTime = true;

    SceneObject* copy = e.Instantiate(*original);
    auto* copied = copy->GetComponent<Effect>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->duration, 0.25f);
    EXPECT_EQ(copied->endAction, EffectEndAction::Destroy);
    EXPECT_TRUE(copied->unscaledTime);
    EXPECT_FALSE(copied->IsPlaying()) << "the template is inactive, and so is its copy";

    copy->SetActive(true);
    EXPECT_TRUE(copied->IsPlaying());
    // 15 frames make up the 0.25 s duration, after which the copy destroys itself; `copy` and
    // `copied` must not be used from then on.
    const Ref<SceneObject> ref = copy;
    e.RunFrames(15, kFrame);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace engine
