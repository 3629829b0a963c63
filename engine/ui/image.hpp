#pragma once
// A user-interface image: a sprite tinted by a colour, optionally filled in part (gauges).

#include <algorithm>
#include <string>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"

namespace engine {

class Image : public Component {
  public:
    Vec4 color{1, 1, 1, 1};
    std::string sprite;

    float FillAmount() const { return fillAmount_; }
    // Clamped to 0..1.
    void SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

  private:
    float fillAmount_ = 1;
};

}  // namespace engine
