/*
 * Checks the arithmetic that turns anchors, pivot, position and size delta into rectangles, with y
 * growing upward. The first test hands a parent rect straight to Place, the second lets
 * RectInCanvas work through a chain of parents up to the canvas, and the third pins down which
 * points a UiRect holds. Layout results are compared with hand-computed rects within a small
 * tolerance, while the edge rule is checked on exact points.
 */
#include "engine/ui/rect_transform.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/canvas.hpp"

namespace engine {
namespace {

void ExpectRect(const UiRect& actual, const UiRect& expected) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-3);
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-3);
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-3);
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-3);
}

TEST(UiLayout, AnchorsPivotPositionAndSizeDeltaPlaceTheRect) {
    struct Case {
        const char* name;
        UiRect parent;
        Vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiRect expected;
    };
    const UiRect screen{{0, 0}, {1000, 2000}};
    // Each expected rect follows min = parent.min + parent size x anchorMin + position - sizeDelta
    // x pivot, and size = parent size x (anchorMax - anchorMin) + sizeDelta. In the last row the
    // parent is 200 x 200, so x starts at 100 + 50 + 5 - 0 = 155 and is 100 + 10 = 110 wide,
    // ending at 265.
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
    auto* rt = o->AddComponent<RectTransform>();
    // One element serves every row, so all five fields are written each time; one left out would
    // carry over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->sizeDelta = c.sizeDelta;
        ExpectRect(rt->Place(c.parent), c.expected);
    }
}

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
    panelRect->sizeDelta = {-100, -100};
    SceneObject* holder = CreateObject("Holder", panel);  // no RectTransform
    SceneObject* item = CreateObject("Item", holder);
    auto* itemRect = item->AddComponent<RectTransform>();
    itemRect->anchorMin = itemRect->anchorMax = {0, 0};
    itemRect->pivot = {0, 0};
    itemRect->anchoredPosition = {10, 10};
    itemRect->sizeDelta = {20, 20};

    const Vec2 canvasSize{1080, 1920};
    ExpectRect(own->RectInCanvas(canvasSize), {{0, 0}, {1080, 1920}});
    ExpectRect(panelRect->RectInCanvas(canvasSize), {{50, 50}, {1030, 1870}});
    // Holder has no rect, so Item is measured from Panel's bottom-left corner: 50 + 10 = 60, and
    // 60 + 20 = 80.
    ExpectRect(itemRect->RectInCanvas(canvasSize), {{60, 60}, {80, 80}});
}

// The min edge is inside and the max edge outside, so a point on the border of two touching rects
// hits exactly one of them.
TEST(UiRectContains, EdgesBelongToOneSideOnlyAndEmptyRectsHoldNothing) {
    const UiRect left{{0, 0}, {10, 10}};
    const UiRect right{{10, 0}, {20, 10}};
    EXPECT_TRUE(left.Contains({0, 0}));
    EXPECT_FALSE(left.Contains({10, 5}));
    EXPECT_TRUE(right.Contains({10, 5}));
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_FALSE((UiRect{{5, 5}, {5, 5}}.Contains({5, 5})));
    EXPECT_FALSE((UiRect{{5, 5}, {0, 0}}.Contains({2, 2})));
}

}  // namespace
}  // namespace engine
