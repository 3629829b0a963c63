// The shipped HUD on phone screens of three sizes: every element on the canvas at launch, the
// options panel hidden above it until the options button is pressed, and wholly on it while
// shown. The buttons are pressed through the pointer, as a player presses them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/game/shipped/shipped_game.hpp"

namespace shipped_test {
namespace {

constexpr const char* kOptionButton = "/Canvas/Option Button";
constexpr const char* kOptionPanel = "/Canvas/Option Holder/Option Set";
// The order matters: the options test presses the first entry and expects the stored haptics value
// to change.
const std::vector<std::string> kOptionButtons{"/Canvas/Option Holder/Option Set/Haptic Button",
                                              "/Canvas/Option Holder/Option Set/Sound Button"};
// Canvas units of rounding allowed at the canvas's edges.
constexpr float kEdge = 1e-3f;

// The parameter is the screen size, set before the boot. The canvas and the UI manager are looked
// up after it, since they come with the game scene.
class HudLayout : public ::testing::TestWithParam<engine::Vec2> {
  protected:
    HudLayout() : game_(Launch{.screen = GetParam()}) {}

    void SetUp() override {
        game_.Boot();
        engine::SceneObject* canvasObject = game_.Object("/Canvas");
        ASSERT_NE(canvasObject, nullptr);
        canvas_ = canvasObject->GetComponent<engine::Canvas>();
        ASSERT_NE(canvas_, nullptr);
        ui_ = UIManager::instance.Get();
        ASSERT_NE(ui_, nullptr);
    }

    engine::Vec2 CanvasSize() {
        return canvas_->Size(game_.GetEngine().GetService<engine::Input>().ScreenSize());
    }
    engine::UiRect Rect(const engine::RectTransform& rt) { return rt.RectInCanvas(CanvasSize()); }
    // A missing object or one without a RectTransform records a failure and gives the default
    // rectangle, so a loop over several paths carries on.
    engine::UiRect Rect(const std::string& path) {
        engine::SceneObject* o = game_.Object(path);
        const engine::RectTransform* rt = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        EXPECT_NE(rt, nullptr) << path;
        return rt ? Rect(*rt) : engine::UiRect{};
    }
    // The tolerance widens the canvas on all four sides, so an element flush with an edge passes
    // despite rounding.
    bool Inside(const engine::UiRect& r) {
        const engine::Vec2 size = CanvasSize();
        return r.min.x >= -kEdge && r.min.y >= -kEdge && r.max.x <= size.x + kEdge &&
               r.max.y <= size.y + kEdge;
    }
    // Wholly above the canvas's top edge.
    bool AboveTheCanvas(const engine::UiRect& r) { return r.min.y >= CanvasSize().y - kEdge; }

    // Presses a button through the pointer, lets the click land and any slide end.
    void Press(const std::string& path) {
        // Captures the warnings of a refused click, so the failure message can give the first of
        // them, or the path if there is none.
        engine::LogCapture why;
        ASSERT_TRUE(game_.GetEngine().GetService<engine::UiEvents>().ClickButton(path))
            << (why.Texts(engine::LogLevel::Warning).empty()
                    ? path
                    : why.Texts(engine::LogLevel::Warning).front());
        // The panel's position is compared exactly after a press, so the slide must be over by
        // then.
        game_.Game().Runner().RunSeconds(0.5);
    }
    // This is a real click, not a query: when it returns true the button has been pressed. Use it
    // where a refusal is expected.
    bool CanPress(const std::string& path) {
        engine::LogCapture quiet;  // a refused click explains itself with a warning
        return game_.GetEngine().GetService<engine::UiEvents>().ClickButton(path);
    }
    // A value never stored reads as 0, the same as a stored 0.
    int StoredHaptic() { return game_.Store().GetInt("IsHaptic", 0); }

    ShippedGame game_;
    engine::Canvas* canvas_ = nullptr;
    UIManager* ui_ = nullptr;
};

TEST_P(HudLayout, EveryElementButTheHiddenOptionsPanelIsOnTheCanvasAtLaunch) {
    engine::SceneObject* panel = game_.Object(kOptionPanel);
    ASSERT_NE(panel, nullptr);
    std::vector<engine::RectTransform*> elements;
    canvas_->Object().GetComponentsInChildren(elements);
    // Keeps the loop from passing on an empty or nearly empty list.
    ASSERT_GT(elements.size(), 20u);
    for (const engine::RectTransform* rt : elements) {
        const engine::SceneObject& o = rt->Object();
        // The panel and everything below it wait above the canvas at launch; the options test
        // checks them.
        if (&o == panel || o.IsChildOf(*panel)) continue;
        const engine::UiRect r = Rect(*rt);
        EXPECT_TRUE(Inside(r)) << o.Path() << " at " << r.min.x << "," << r.min.y << " to "
                               << r.max.x << "," << r.max.y;
    }
}

// The hit flash covers the whole screen, clear until a fail, under the fade to black (drawn
// before it) and over everything else.
TEST_P(HudLayout, TheHitFlashCoversTheScreenClearUnderTheFailFade) {
    ASSERT_NE(ui_->flashImage.Get(), nullptr);
    ASSERT_NE(ui_->failImage.Get(), nullptr);
    const engine::SceneObject& flash = ui_->flashImage->Object();
    const engine::SceneObject& fade = ui_->failImage->Object();
    // Only alpha is checked, as the flash is present but invisible at launch.
    EXPECT_EQ(ui_->flashImage->color.a, 0.0f);
    EXPECT_FALSE(ui_->flashImage->raycastTarget) << "it must not take the touches";
    const engine::UiRect r = Rect(*flash.GetComponent<engine::RectTransform>());
    EXPECT_NEAR(r.min.x, 0, kEdge);
    EXPECT_NEAR(r.min.y, 0, kEdge);
    EXPECT_NEAR(r.max.x, CanvasSize().x, kEdge);
    EXPECT_NEAR(r.max.y, CanvasSize().y, kEdge);
    // Sibling indices can be compared only under one parent, where a later sibling is drawn on
    // top.
    ASSERT_EQ(flash.Parent(), fade.Parent());
    EXPECT_EQ(flash.SiblingIndex() + 1, fade.SiblingIndex());
    // The fade is the last child, so no sibling is drawn over it; with the flash directly before
    // it, the two cover the rest.
    EXPECT_EQ(fade.SiblingIndex(), fade.Parent()->ChildCount() - 1);
}

TEST_P(HudLayout, TheOptionsPanelIsHiddenAtLaunchAndWhollyShownAfterTheOptionsButton) {
    EXPECT_FALSE(ui_->isOption);
    for (const std::string& button : kOptionButtons) {
        EXPECT_TRUE(AboveTheCanvas(Rect(button))) << button << " shows at launch";
        // The refusal matters for the later steps too: a click that landed here could change the
        // haptics value expected to be 0 below.
        EXPECT_FALSE(CanPress(button)) << button;
    }

    Press(kOptionButton);
    ASSERT_TRUE(ui_->isOption);
    // The panel rests at 0 when open and at 500 when closed, in its parent's space; the same
    // button toggles between the two.
    EXPECT_EQ(game_.Object(kOptionPanel)->LocalPosition(), engine::Vec3(0, 0, 0));
    for (const std::string& button : kOptionButtons) {
        const engine::UiRect r = Rect(button);
        EXPECT_TRUE(Inside(r)) << button << " at " << r.min.x << "," << r.min.y << " to " << r.max.x
                               << "," << r.max.y;
    }
    // Establishes the value before the press, so the 1 afterwards can only come from the button.
    ASSERT_EQ(StoredHaptic(), 0);
    Press(kOptionButtons[0]);
    EXPECT_EQ(StoredHaptic(), 1) << "the shown haptics button takes the press";

    Press(kOptionButton);
    EXPECT_FALSE(ui_->isOption);
    EXPECT_EQ(game_.Object(kOptionPanel)->LocalPosition(), engine::Vec3(0, 500, 0));
    for (const std::string& button : kOptionButtons) {
        // Repeats the launch checks, so closing must bring back both the hidden position and the
        // refusal of clicks.
        EXPECT_TRUE(AboveTheCanvas(Rect(button))) << button << " stays on screen";
        EXPECT_FALSE(CanPress(button)) << button;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout,
                         ::testing::Values(engine::Vec2(1080, 1920), engine::Vec2(540, 960),
                                           engine::Vec2(1170, 2532)),
                         [](const auto& info) {
                             // Whole numbers keep the decimal point, which GoogleTest rejects, out
                             // of the test names.
                             return std::to_string(int(info.param.x)) + "x" +
                                    std::to_string(int(info.param.y));
                         });

}  // namespace
}  // namespace shipped_test
