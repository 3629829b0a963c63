#pragma once
// A clickable user-interface element. The pointer clicks it when it is pressed and released
// over it (see UiEvents); its rectangle comes from the RectTransform on the same object.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/signal.hpp"

namespace engine {

class Button : public Component {
  public:
    bool interactable = true;
    // Raised on each click; scene data binds listeners to it as "onClick".
    Signal onClick;

    // Clickable: not destroyed, enabled, on an object active in the hierarchy, interactable,
    // under an enabled Canvas, and no enabled CanvasGroup on it or above it is
    // non-interactable or lets raycasts through.
    bool IsClickable() const { return WhyNotClickable().empty(); }
    // Empty when clickable; otherwise the first reason found, for warnings.
    std::string WhyNotClickable() const;

  protected:
    // An enabled button is one of the pointer's targets (see RaycastTargets).
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
