#pragma once
// Where a user-interface element sits inside its parent, in canvas units.
//
// The anchors are two points given as fractions of the parent's rectangle (0,0 bottom-left,
// 1,1 top-right). Together they span a region of the parent: a single point when they are
// equal, a band or the whole parent when they differ, in which case the element stretches
// with the parent. The element's size is that region's size plus `sizeDelta` (so with equal
// anchors sizeDelta is simply the size, and with anchors 0,0 and 1,1 a sizeDelta of -20,-20
// leaves a 10-unit margin all round). The pivot is a point of the element itself, again as
// fractions of its own size; it is placed `anchoredPosition` away from the point of the
// anchor region that lies at the same fractions.
//
// The parent rectangle is that of the nearest ancestor with a RectTransform; the Canvas is
// the root and fills the screen, whatever RectTransform its own object has. Objects in
// between without a RectTransform are passed over. Layout does not look at the scene
// object's own position, rotation or scale.

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // This element's rectangle inside a parent rectangle.
    UiRect Place(const UiRect& parent) const;
    // This element's rectangle in its canvas, for a canvas `canvasSize` units across.
    UiRect RectInCanvas(Vec2 canvasSize) const;
};

}  // namespace engine
