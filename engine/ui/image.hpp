#pragma once
// A user-interface image: a sprite tinted by a colour, optionally filled in part (gauges).
// As a raycast target it takes the pointer over its rectangle, so that whatever lies beneath
// it (a button behind a popup panel, say) does not; decorations turn the flag off.

#include <algorithm>
#include <string>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Image : public Component {
  public:
    Vec4 color{1, 1, 1, 1};
    std::string sprite;
    bool raycastTarget = true;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

  protected:
    // Scene data writes the fill amount without the clamp; it is corrected here, with a warning.
    void OnCreate() override;
    // An enabled image is one of the pointer's candidate targets (see RaycastTargets).
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend void RegisterUiTypes();

    float fillAmount_ = 1;
};

}  // namespace engine
