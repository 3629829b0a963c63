/*
 * Keeps an image listed as a pointer target while it is enabled, and corrects an out-of-range fill
 * amount at creation.
 */
#include "engine/ui/image.hpp"

#include <cmath>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/raycast_targets.hpp"

namespace engine {

void Image::OnEnable() {
    RaycastTargets::Current().Add(*this);
}

void Image::OnDisable() {
    RaycastTargets::Current().Remove(*this);
}

void Image::OnCreate() {
    // NaN fails both comparisons and so is corrected too.
    if (fillAmount_ >= 0 && fillAmount_ <= 1) return;
    // 1.5 becomes 1 and -0.2 becomes 0; NaN and either infinity become 1.
    const float fixed = std::isfinite(fillAmount_) ? std::clamp(fillAmount_, 0.0f, 1.0f) : 1;
    Log::Warning("Image on " + Object().Path() + ": fillAmount " + NumberText(fillAmount_) +
                 " is outside 0 to 1; using " + NumberText(fixed));
    fillAmount_ = fixed;
}

}  // namespace engine
