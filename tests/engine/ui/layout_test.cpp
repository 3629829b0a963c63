/*
 * Checks where rectangles land, with expected coordinates worked out by hand and y growing
 * upwards. Placement is tried first on a bare parent rectangle, then through a chain of objects
 * below a canvas, then in both directions between anchored and local positions. The last group
 * takes a screen size from the engine's input and hands it to the rectangle query as the canvas
 * size, which holds because one canvas unit is one pixel on the screens used. Each test owns its
 * engine, made before the objects that live in it.
 */
#include "engine/ui/rect_transform.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"

namespace engine {
namespace {

// Compares edge by edge with a small tolerance, since anchor fractions multiplied by sizes are
// float results.
void ExpectRect(const UiRect& actual, const UiRect& expected) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3);
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3);
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3);
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3);
}

// The anchors mark out a part of the parent, sizeDelta is added to that part's size, and the pivot
// is both the point inside it that position starts from and the point of the element put there.
// First case: the anchors meet at (500, 1000), the position moves that to (510, 1020), and half of
// 100 x 50 is taken off to give a minimum of (460, 995).
TEST(UiLayout, AnchorsPivotPositionAndSizeDeltaPlaceTheRect) {
    struct Case {
        const char* name;
        UiRect parent;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiRect expected;
    };
    const UiRect screen{{0, 0}, {1000, 2000}};
    // Last case: anchors 0.25 to 0.75 of a parent 200 wide starting at 100 give x 150..250, and y
    // stays 200..400. The size becomes 100 + 10 by 200 - 100. The pivot (0, 0.5) lies at (150 + 5,
    // 300), so the rectangle runs from (155, 250) to (265, 350).
    const std::vector<Case> cases{
        {"fixed size at the centre, moved",
         screen,
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 50},
         {{460, 995}, {560, 1045}}},
        {"stretched with a margin",
         screen,
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {{10, 20}, {990, 1980}}},
        {"band along the top, hanging from its top edge",
         screen,
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -10},
         {0, 100},
         {{0, 1890}, {1000, 1990}}},
        {"bottom-left pivot at the bottom-left anchor",
         screen,
         {0, 0},
         {0, 0},
         {0, 0},
         {30, 40},
         {100, 100},
         {{30, 40}, {130, 140}}},
        {"corner of a parent that is not at the origin",
         {{100, 200}, {300, 400}},
         {1, 0},
         {1, 0},
         {1, 0},
         {0, 0},
         {50, 50},
         {{250, 200}, {300, 250}}},
        {"stretched band of a parent, shifted off-centre pivot",
         {{100, 200}, {300, 400}},
         {0.25f, 0},
         {0.75f, 1},
         {0, 0.5f},
         {5, 0},
         {10, -100},
         {{155, 250}, {265, 350}}},
    };
    Engine engine;
    SceneObject* o = CreateObject("Element");
    // No canvas or parent object is needed here, because Place takes the parent rectangle as an
    // argument.
    auto* rt = o->AddComponent<RectTransform>();
    // One component serves all the cases, so each round must set every placement field or a value
    // from the case before would leak in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->SetAnchoredPosition(c.position);
        rt->sizeDelta = c.sizeDelta;
        ExpectRect(rt->Place(c.parent), c.expected);
    }
}

// The odd sizes 7 x 7 and 3 x 3 are there to show up in the results if the root above the canvas,
// or the canvas's own RectTransform, ever took part in the layout.
TEST(UiLayout, TheParentChainStartsAtTheCanvasAndSkipsPlainObjects) {
    Engine engine;
    SceneObject* root = CreateObject("Root");
    auto* outside = root->AddComponent<RectTransform>();  // above the canvas: outside its layout
    outside->sizeDelta = {7, 7};
    SceneObject* canvasObject = CreateObject("Canvas", root);
    canvasObject->AddComponent<Canvas>();
    auto* own = canvasObject->AddComponent<RectTransform>();  // the canvas fills the screen anyway
    own->sizeDelta = {3, 3};
    SceneObject* panel = CreateObject("Panel", canvasObject);
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->anchorMin = {0, 0};
    panelRect->anchorMax = {1, 1};
    // Stretched over the whole canvas, a sizeDelta of -100 takes 50 off each side: x 50..1030 and
    // y 50..1870.
    panelRect->sizeDelta = {-100, -100};
    SceneObject* holder = CreateObject("Holder", panel);  // no RectTransform
    // Its nearest ancestor with a rectangle is the panel, so its anchors refer to the panel's
    // corner: (50, 50) + (10, 10) = (60, 60).
    SceneObject* item = CreateObject("Item", holder);
    auto* itemRect = item->AddComponent<RectTransform>();
    itemRect->anchorMin = itemRect->anchorMax = {0, 0};
    itemRect->pivot = {0, 0};
    itemRect->SetAnchoredPosition({10, 10});
    itemRect->sizeDelta = {20, 20};

    const Vec2 canvasSize{1080, 1920};
    // The canvas object gives the full canvas size, whatever its own RectTransform says.
    ExpectRect(own->RectInCanvas(canvasSize), {{0, 0}, {1080, 1920}});
    ExpectRect(panelRect->RectInCanvas(canvasSize), {{50, 50}, {1030, 1870}});
    ExpectRect(itemRect->RectInCanvas(canvasSize), {{60, 60}, {80, 80}});
}

// A panel with its pivot at the top-left, hung from the canvas's top-left corner, holding an
// item anchored to the panel's right edge: local positions run from the parent's pivot (the
// canvas's centre, the panel's top-left corner), anchored ones from the anchors.
class UiPlacement : public ::testing::Test {
  protected:
    // On a 1080 x 1920 canvas the panel's top-left corner is at (20, 1890), so it covers x 20..420
    // and y 1690..1890. The item's anchor is the middle of the panel's right edge, (420, 1790),
    // and its centre lies 30 to the left of that. The item's pivot is left at its default, which
    // the expected numbers take to be the centre.
    UiPlacement() {
        SceneObject* canvasObject = CreateObject("Canvas");
        canvasObject->AddComponent<Canvas>();
        panel = CreateObject("Panel", canvasObject)->AddComponent<RectTransform>();
        panel->anchorMin = panel->anchorMax = {0, 1};
        panel->pivot = {0, 1};
        panel->sizeDelta = {400, 200};
        panel->SetAnchoredPosition({20, -30});
        item = CreateObject("Item", &panel->Object())->AddComponent<RectTransform>();
        item->anchorMin = item->anchorMax = {1, 0.5f};
        item->sizeDelta = {40, 40};
        item->SetAnchoredPosition({-30, 0});
    }
    // Drops z, which plays no part in the layout.
    Vec2 Local(const RectTransform& rt) const {
        return {rt.Object().LocalPosition().x, rt.Object().LocalPosition().y};
    }
    // Reads the screen size at each call, so a test that changes it gets the new layout from the
    // same helper.
    UiRect Rect(const RectTransform& rt) const {
        return rt.RectInCanvas(Engine::Current().GetService<Input>().ScreenSize());
    }

    Engine engine;
    RectTransform* panel = nullptr;
    RectTransform* item = nullptr;
};

TEST_F(UiPlacement, SettingTheAnchoredPositionMovesTheLocalPositionWithIt) {
    // The panel's pivot (20, 1890) less the canvas's centre (540, 960).
    EXPECT_EQ(Local(*panel), Vec2(20 - 540, -30 + 960));
    // The item's pivot (390, 1790) less the panel's pivot (20, 1890).
    EXPECT_EQ(Local(*item), Vec2(400 - 30, -100));
    ExpectRect(Rect(*panel), {{20, 1690}, {420, 1890}});
    ExpectRect(Rect(*item), {{370, 1770}, {410, 1810}});
}

TEST_F(UiPlacement, MovingTheLocalPositionMovesTheElementAndItsAnchoredPosition) {
    const float z = 7;
    // (-540, 960) from the canvas's centre is its top-left corner, which is also the panel's
    // anchor, so the anchored position becomes zero.
    panel->Object().SetLocalPosition({-540, 960, z});
    ExpectRect(Rect(*panel), {{0, 1720}, {400, 1920}});
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(panel->Object().LocalPosition().z, z) << "the depth is the object's own";
    // Children move with their parent.
    ExpectRect(Rect(*item), {{350, 1800}, {390, 1840}});

    // Puts the item's centre on the panel's pivot at (0, 1920). Its anchor is at (400, 1820),
    // hence (-400, 100). The rectangle may reach outside the canvas: nothing clamps it.
    item->Object().SetLocalPosition({0, 0, 0});
    EXPECT_EQ(item->AnchoredPosition(), Vec2(-400, 100));
    ExpectRect(Rect(*item), {{-20, 1900}, {20, 1940}});
    // Going back through the anchored position must overwrite the local one set above: 400 - 20 =
    // 380.
    item->SetAnchoredPosition({-20, 0});
    EXPECT_EQ(Local(*item), Vec2(380, -100));
}

TEST_F(UiPlacement, OnAnotherScreenTheAnchoredPositionHoldsAndTheLocalPositionFollows) {
    // Twice as tall: the canvas stays 1080 wide and becomes 3840 tall.
    engine.GetService<Input>().SetScreenSize(1080, 3840);
    ExpectRect(Rect(*panel), {{20, 3610}, {420, 3810}});
    // The anchor stays at the top edge while the centre moves up to y 1920, so the local y grows
    // from 930 to 1890 for the same anchored position.
    EXPECT_EQ(Local(*panel), Vec2(20 - 540, -30 + 1920));
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(20, -30));
}

// The minimum edges are inside and the maximum edges outside, so a point on the border shared by
// two neighbours hits exactly one of them.
TEST(UiRectContains, EdgesBelongToOneSideOnlyAndEmptyRectsHoldNothing) {
    const UiRect left{{0, 0}, {10, 10}};
    const UiRect right{{10, 0}, {20, 10}};
    EXPECT_TRUE(left.Contains({0, 0}));
    EXPECT_FALSE(left.Contains({10, 5}));
    EXPECT_TRUE(right.Contains({10, 5}));
    // A rectangle of no size does not hold even its own corner, and one whose maximum lies below
    // its minimum is not turned round.
    EXPECT_FALSE((UiRect{{5, 5}, {5, 5}}.Contains({5, 5})));
    EXPECT_FALSE((UiRect{{5, 5}, {0, 0}}.Contains({2, 2})));
}

}  // namespace
}  // namespace engine
