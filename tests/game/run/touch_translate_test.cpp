// The touch-translation helper: drags add to a pending offset, which the damping lets through
// a share at a time; it hears the input service's drags only while enabled.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "game/run/touch_translate.hpp"
#include "tests/game/support/game_test.hpp"

namespace {

using game_test::kFrame;

// Make must run first in each test, because object stays null until then.
class TouchTranslateTest : public game_test::GameTest {
  protected:
    // The finger is the input's source from the start, as on a device.
    TouchTranslateTest() { Pointer(); }

    // The object starts hidden, so configure sets the fields before activation. isLive is set
    // ahead of configure so that a test can turn it off again. An empty configure is skipped and
    // leaves the other defaults.
    TouchTranslate* Make(const std::function<void(TouchTranslate&)>& configure = {}) {
        object = make_.Hidden("Ant");
        auto* helper = object->AddComponent<TouchTranslate>();
        helper->isLive = true;
        if (configure) configure(*helper);
        object->SetActive(true);
        Frames(1);  // first frame: nothing pending yet
        return helper;
    }

    engine::SceneObject* object = nullptr;
    engine::SceneObject* other = nullptr;
};

// An empty configure keeps the default damping, which the expected values put at 10.
struct DampingCase {
    const char* name;
    std::function<void(TouchTranslate&)> configure;
    float magnitude;
    // Counted from the drag, after the one frame that Make has already run.
    int frames;
    float x;  // of the helper's own object
};

// GoogleTest finds this by overload and prints the case name in place of the struct's bytes.
void PrintTo(const DampingCase& c, std::ostream* out) {
    *out << c.name;
}

class DampingTest : public TouchTranslateTest, public ::testing::WithParamInterface<DampingCase> {};

// Each frame leaves exp(-damping * kFrame) of the offset pending, so n frames leave exp(-damping *
// n * kFrame). At damping 10, six frames of 1/60 s leave exp(-1), and x is 1 - exp(-1), about
// 0.632.
TEST_P(DampingTest, TheTargetTakesTheDampedShareOfTheOffsetEachFrame) {
    const DampingCase& c = GetParam();
    TouchTranslate* helper = Make(c.configure);
    helper->Drag(c.magnitude);
    Frames(c.frames);
    EXPECT_NEAR(object->Position().x, c.x, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DampingTest,
    ::testing::Values(
        DampingCase{"OneFrameAtTheDefaultDamping", {}, 1, 1, 1 - std::exp(-10 * kFrame)},
        DampingCase{"SixFramesAtTheDefaultDamping", {}, 1, 6, 1 - std::exp(-1.0f)},
        DampingCase{"LowerDampingIsSlower", [](TouchTranslate& t) { t.damping = 2; }, 1, 6,
                    1 - std::exp(-0.2f)},
        DampingCase{"NegativeDampingMovesAtOnce", [](TouchTranslate& t) { t.damping = -1; }, 1, 1,
                    1},
        DampingCase{"DirectionAndMultiplierScaleTheDrag",
                    [](TouchTranslate& t) {
                        t.damping = -1;
                        // 0.5 x 0.8 x 2 = 0.8, all applied in one frame because the damping is
                        // negative.
                        t.dragDirection = {0.8f, 0, 0};
                        t.multiplier = 2;
                    },
                    0.5f, 1, 0.8f},
        DampingCase{"TimeScalingTakesTheFrameTime",
                    [](TouchTranslate& t) {
                        t.damping = -1;
                        t.timeScaling = true;
                    },
                    1, 1, kFrame},
        DampingCase{"ANegativeDragMovesLeft", {}, -1, 6, -(1 - std::exp(-1.0f))}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset must be cleared, not held back, or the object would jump by the stored drag once
// isLive turns true.
TEST_F(TouchTranslateTest, WhileNotLiveThePendingOffsetIsDropped) {
    TouchTranslate* helper = Make([](TouchTranslate& t) { t.isLive = false; });
    helper->Drag(1);
    Frames(1);
    EXPECT_EQ(helper->pendingOffset, engine::Vec3(0, 0, 0));
    helper->isLive = true;
    Frames(5);
    EXPECT_EQ(object->Position(), engine::Vec3(0, 0, 0));
}

TEST_F(TouchTranslateTest, InSelfSpaceTheDragTurnsAndScalesWithTheTarget) {
    TouchTranslate* helper = Make([](TouchTranslate& t) {
        t.damping = -1;
        t.space = TouchTranslate::DragSpace::Self;
    });
    object->SetLocalEulerAngles({0, 90, 0});  // the object's right is world back
    // The scale doubles the unit drag, so it ends at z = -2 with x unchanged.
    object->SetLocalScale({2, 2, 2});
    helper->Drag(1);
    Frames(1);
    EXPECT_NEAR(object->Position().x, 0, 1e-5);
    EXPECT_NEAR(object->Position().z, -2, 1e-5);
}

TEST_F(TouchTranslateTest, ATargetObjectIsMovedInsteadOfTheHelpersOwn) {
    // Created before Make, since configure reads other during that call.
    other = make_.Object("Target");
    TouchTranslate* helper = Make([&](TouchTranslate& t) {
        t.damping = -1;
        t.target = other;
    });
    EXPECT_EQ(&helper->Target(), other);
    helper->Drag(0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(other->Position().x, 0.5f);
    EXPECT_FLOAT_EQ(object->Position().x, 0);
}

TEST_F(TouchTranslateTest, TheFingersDragsReachTheHelperOnlyWhileItIsEnabled) {
    TouchTranslate* helper = Make([](TouchTranslate& t) { t.damping = -1; });
    engine::Input& input = engine_.GetService<engine::Input>();
    EXPECT_EQ(input.DragListenerCount(), 1u);

    // 270 pixels in three frames on a 1080-pixel screen: a quarter of the screen.
    Pointer().Press({540, 100});
    // 270 / 1080 = 0.25, the x expected below.
    Pointer().DragTo({810, 100}, 3);
    Frames(4);
    EXPECT_NEAR(object->Position().x, 0.25f, 1e-5);

    helper->SetEnabled(false);
    EXPECT_EQ(input.DragListenerCount(), 0u);
    // The finger still travels back to 540 unheard, so the next drag is measured from there.
    Pointer().DragTo({540, 100}, 3);
    Frames(3);
    EXPECT_NEAR(object->Position().x, 0.25f, 1e-5);

    // Repeated toggling must leave a single listener; a second one would apply each drag twice.
    helper->SetEnabled(true);
    helper->SetEnabled(false);
    helper->SetEnabled(true);
    EXPECT_EQ(input.DragListenerCount(), 1u);
    // 432 - 540 = -108 pixels, or -0.1 of the screen, so x goes from 0.25 to 0.15. Had the unheard
    // drag been kept, x would end at -0.1.
    Pointer().DragTo({432, 100}, 1);
    Frames(1);
    EXPECT_NEAR(object->Position().x, 0.15f, 1e-5);
}

}  // namespace
