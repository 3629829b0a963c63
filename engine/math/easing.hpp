#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// Robert Penner's easing curves. Out curves mirror their In curve and InOut curves join a
// half-size In and Out, which makes every InOut point-symmetric about (0.5, 0.5).
enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// Progress of `ease` at time t in [0, 1]. Exactly 0 for t <= 0 (and NaN) and exactly 1 for
// t >= 1, so a finished tween lands precisely on its target. Back and Elastic overshoot
// [0, 1] in between.
float Evaluate(Ease ease, float t);

// Names as written in content files: the enumerator spelled exactly, e.g. "InOutQuad".
std::optional<Ease> EaseFromName(std::string_view name);
// "Unknown" for a value outside the enum.
std::string_view EaseName(Ease ease);

}  // namespace engine
