/*
 * Turns anchors, pivot and offsets into a rectangle, for one parent in Place() or through the
 * whole chain up to the canvas in RectInCanvas().
 */
#include "engine/ui/rect_transform.hpp"

#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"

namespace engine {

UiRect RectTransform::Place(const UiRect& parent) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 regionMin = parent.min + anchorMin * parentSize;
    const Vec2 regionMax = parent.min + anchorMax * parentSize;
    // For a parent from 0 to 1000, anchors 0 and 1, pivot 0.5, sizeDelta -20 and no offset, the
    // size is 980 and the pivot lands at 500, so the element spans 10 to 990.
    const Vec2 size = (regionMax - regionMin) + sizeDelta;
    const Vec2 pivotAt = regionMin + (regionMax - regionMin) * pivot + anchoredPosition;
    const Vec2 min = pivotAt - size * pivot;
    return {min, min + size};
}

UiRect RectTransform::RectInCanvas(Vec2 canvasSize) const {
    const UiRect canvasRect{{0, 0}, canvasSize};
    // Up to the canvas, then back down applying each level.
    std::vector<const RectTransform*> chain;
    for (const SceneObject* o = &Object(); o; o = o->Parent()) {
        // Tested before the RectTransform, so that the canvas object's own one stays out of the
        // chain.
        if (o->GetComponent<Canvas>()) break;
        if (const auto* rt = o->GetComponent<RectTransform>()) chain.push_back(rt);
    }
    UiRect rect = canvasRect;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) rect = (*it)->Place(rect);
    return rect;
}

}  // namespace engine
