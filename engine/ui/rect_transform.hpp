#pragma once
// Where a user-interface element sits inside its parent, in canvas units.
//
// The anchors are two points given as fractions of the parent's rectangle (0,0 bottom-left,
// 1,1 top-right). Together they span a region of the parent: a single point when they are
// equal, a band or the whole parent when they differ, in which case the element stretches
// with the parent. The element's size is that region's size plus `sizeDelta` (so with equal
// anchors sizeDelta is simply the size, and with anchors 0,0 and 1,1 a sizeDelta of -20,-20
// leaves a 10-unit margin all round). The pivot is a point of the element itself, again as
// fractions of its own size.
//
// The element's placement is one thing seen two ways. The anchored position is where the
// pivot sits from the point of the anchor region at the pivot's fractions; the scene object's
// local position (x and y) is where the pivot sits from the parent's pivot. Setting either
// moves the element and updates the other, so a tween of the local position slides it. When
// the parent's rectangle changes (another screen size, say), the anchored position is kept and
// the local position follows, so an element anchored to an edge stays at that edge. The
// local position's z and the object's rotation and scale play no part in the layout.
//
// The two are reconciled whenever the element is laid out or its anchored position is read or
// set: a local position changed since then wins; otherwise the anchored position does. Until
// the first reconciliation the anchored position decides (scene data sets it), so a local
// position given to a new element before it is laid out is overwritten.
//
// The parent rectangle is that of the nearest ancestor with a RectTransform; the Canvas is
// the root and fills the screen, with its pivot at its centre, whatever RectTransform its own
// object has. Objects in between without a RectTransform are passed over. Outside a canvas
// the parent is a screen-sized canvas of one unit per pixel.

#include <optional>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};

    // In the parent's rectangle on the current screen.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);

    // This element's rectangle inside a parent rectangle (whose pivot is that of the parent
    // element, or the centre for the canvas).
    UiRect Place(const UiRect& parent) const;
    // This element's rectangle in its canvas, for a canvas `canvasSize` units across.
    UiRect RectInCanvas(Vec2 canvasSize) const;

  protected:
    // The first reconciliation: the anchored position of the scene data places the element.
    void OnCreate() override;

  private:
    friend void RegisterUiTypes();

    // The pivot fractions of the rectangle the local position is measured from.
    Vec2 ParentPivot() const;
    // The parent's rectangle on the current screen.
    UiRect ParentRect() const;
    // From the parent's pivot to the anchor point the anchored position is measured from.
    Vec2 AnchorOffset(const UiRect& parent) const;
    // Brings the anchored and the local position back into agreement for this parent.
    void Reconcile(const UiRect& parent) const;

    mutable Vec2 anchoredPosition_{0, 0};
    // The local x and y as of the last reconciliation; empty before the first.
    mutable std::optional<Vec2> reconciledLocal_;
    // The anchor offset of that reconciliation.
    mutable Vec2 reconciledOffset_{0, 0};
};

}  // namespace engine
