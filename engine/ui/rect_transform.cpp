/*
 * Works out element rectangles from the canvas downwards and keeps each element's anchored and
 * local positions in agreement. Reading or setting the anchored position finds the parent's
 * rectangle, which places every RectTransform ancestor below the canvas, and then reconciles this
 * element. Placing also reconciles, so even these const methods can move scene objects.
 */
#include "engine/ui/rect_transform.hpp"

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/canvas.hpp"

namespace engine {
namespace {

constexpr Vec2 kCentre{0.5f, 0.5f};

// Without an engine there is no screen: an empty one.
Vec2 CurrentScreen() {
    return Engine::HasCurrent() ? Engine::Current().GetService<Input>().ScreenSize() : Vec2{0, 0};
}

Vec2 XY(Vec3 v) {
    return {v.x, v.y};
}

}  // namespace

Vec2 RectTransform::AnchoredPosition() const {
    Reconcile(ParentRect());
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    const UiRect parent = ParentRect();
    Reconcile(parent);  // a local position set just before still counts as set
    anchoredPosition_ = position;
    // With no remembered local position, Reconcile can't see a local move and takes its second
    // branch, which writes the new placement to the object.
    reconciledLocal_.reset();  // the anchored position decides
    Reconcile(parent);
}

void RectTransform::OnCreate() {
    Reconcile(ParentRect());
}

Vec2 RectTransform::ParentPivot() const {
    for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) {
        // Tested before RectTransform, since the canvas's own object may have one and its pivot
        // must not count.
        if (o->GetComponent<Canvas>()) return kCentre;
        if (const auto* rt = o->GetComponent<RectTransform>()) return rt->pivot;
    }
    return kCentre;
}

UiRect RectTransform::ParentRect() const {
    const Vec2 screen = CurrentScreen();
    const SceneObject* parent = Object().Parent();
    const Canvas* canvas = parent ? parent->GetComponentInParent<Canvas>() : nullptr;
    const Vec2 canvasSize = canvas ? canvas->Size(screen) : screen;
    for (const SceneObject* o = parent; o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) break;
        if (const auto* rt = o->GetComponent<RectTransform>()) return rt->RectInCanvas(canvasSize);
    }
    return {{0, 0}, canvasSize};
}

Vec2 RectTransform::AnchorOffset(const UiRect& parent) const {
    const Vec2 parentSize = parent.Size();
    // With both anchors at 1, a centred parent pivot and a parent 800 wide, the offset is (1 -
    // 0.5) * 800 = 400.
    const Vec2 anchorAt = anchorMin + (anchorMax - anchorMin) * pivot;
    return (anchorAt - ParentPivot()) * parentSize;
}

void RectTransform::Reconcile(const UiRect& parent) const {
    SceneObject& object = Object();
    const Vec2 offset = AnchorOffset(parent);
    const Vec3 local = object.LocalPosition();
    const bool localMoved = reconciledLocal_ && XY(local) != *reconciledLocal_;
    const bool parentChanged = !reconciledLocal_ || offset != reconciledOffset_;
    // Comes first, so a moved local position wins even when the parent changed as well; it is then
    // measured against the new offset.
    if (localMoved) {
        anchoredPosition_ = XY(local) - offset;
    } else if (parentChanged) {
        const Vec2 placed = anchoredPosition_ + offset;
        object.SetLocalPosition({placed.x, placed.y, local.z});
    }
    // Remembered in both cases, so the placement just written isn't taken for an outside move next
    // time.
    reconciledLocal_ = XY(object.LocalPosition());
    reconciledOffset_ = offset;
}

UiRect RectTransform::Place(const UiRect& parent) const {
    Reconcile(parent);
    const Vec2 parentSize = parent.Size();
    const Vec2 regionMin = parent.min + anchorMin * parentSize;
    const Vec2 regionMax = parent.min + anchorMax * parentSize;
    // Parent 800 wide, anchors 0 and 1, sizeDelta -20, pivot 0.5, anchored position 0: size 780,
    // pivot at 400, so the element spans 10 to 790.
    const Vec2 size = (regionMax - regionMin) + sizeDelta;
    const Vec2 pivotAt = regionMin + (regionMax - regionMin) * pivot + anchoredPosition_;
    const Vec2 min = pivotAt - size * pivot;
    return {min, min + size};
}

UiRect RectTransform::RectInCanvas(Vec2 canvasSize) const {
    const UiRect canvasRect{{0, 0}, canvasSize};
    // Up to the canvas, then back down applying each level.
    std::vector<const RectTransform*> chain;
    // The chain starts with this element, so it is walked in reverse below: each rectangle needs
    // its parent's first. If this object holds the Canvas, the chain stays empty and the result is
    // the whole canvas.
    for (const SceneObject* o = &Object(); o; o = o->Parent()) {
        if (o->GetComponent<Canvas>()) break;
        if (const auto* rt = o->GetComponent<RectTransform>()) chain.push_back(rt);
    }
    UiRect rect = canvasRect;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = (*it)->Place(rect);
    return rect;
}

}  // namespace engine
