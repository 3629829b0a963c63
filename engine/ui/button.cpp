/*
 * Keeps enabled buttons registered as pointer targets and works out what stops a click. The
 * button's own state is tested first, then its ancestors, and the first obstacle is returned as
 * text.
 */
#include "engine/ui/button.hpp"

#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/raycast_targets.hpp"

namespace engine {

void Button::OnEnable() {
    RaycastTargets::Current().Add(*this);
}

void Button::OnDisable() {
    RaycastTargets::Current().Remove(*this);
}

std::string Button::WhyNotClickable() const {
    if (IsDestroyed()) return "it has been destroyed";
    const SceneObject& object = Object();
    if (!object.ActiveInHierarchy()) return "its object is inactive";
    if (!Enabled()) return "the button is disabled";
    if (!interactable) return "it is not interactable";
    bool underCanvas = false;
    // Starts at the button's own object and continues to the root even once a Canvas is found, so
    // a blocking group or disabled Canvas further up still counts.
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if (const Canvas* canvas = o->GetComponent<Canvas>()) {
            if (!canvas->IsActiveAndEnabled()) return "the Canvas on " + o->Path() + " is disabled";
            underCanvas = true;
        }
        std::vector<CanvasGroup*> groups;
        o->GetComponents(groups);
        for (const CanvasGroup* group : groups) {
            // A disabled group is ignored, whereas a disabled Canvas blocks the click.
            if (!group->IsActiveAndEnabled()) continue;
            if (!group->interactable)
                return "the CanvasGroup on " + o->Path() + " is not interactable";
            if (!group->blocksRaycasts)
                return "the CanvasGroup on " + o->Path() + " does not block raycasts";
        }
    }
    if (!underCanvas) return "it is under no Canvas";
    return {};
}

}  // namespace engine
