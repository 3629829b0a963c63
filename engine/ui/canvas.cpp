/*
 * Works out how many screen pixels one canvas unit covers, and brings a canvas's settings into
 * range when it is created. Size(), Rect() and both point conversions in the header go through
 * ScaleFactor(), so they agree as long as they get the same screen size. ScaleFactor() repeats the
 * range checks of OnCreate() because the fields are public and can change later.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/ui_events.hpp"

namespace engine {
namespace {

constexpr Vec2 kDefaultReference{1080, 1920};

// Zero, negative, infinite and NaN axes fail, since ScaleFactor() divides by the reference and
// takes logarithms of the ratios.
bool UsableSize(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && v.x > 0 && v.y > 0;
}

}  // namespace

float Canvas::ScaleFactor(Vec2 screenPixels) const {
    if (scaleMode != CanvasScaleMode::ScaleWithScreenSize || !UsableSize(screenPixels)) return 1;
    const Vec2 reference =
        UsableSize(referenceResolution) ? referenceResolution : kDefaultReference;
    const float match =
        std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0;
    // Blending logarithms multiplies ratios: a screen twice the reference width but of equal
    // height gives 1 and 0, so match 0.5 yields 2 to the power 0.5, about 1.41.
    const float logWidth = std::log2(screenPixels.x / reference.x);
    const float logHeight = std::log2(screenPixels.y / reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::OnCreate() {
    const std::string where = "Canvas on " + Object().Path() + ": ";
    if (!UsableSize(referenceResolution)) {
        Log::Warning(where + "referenceResolution " + NumberText(referenceResolution) +
                     " must be above 0 in both axes; using " + NumberText(kDefaultReference));
        referenceResolution = kDefaultReference;
    }
    // Written as a negation so that NaN, which fails both comparisons, is caught too; it becomes
    // 0, as does infinity, while 1.5 becomes 1.
    if (!(matchWidthOrHeight >= 0 && matchWidthOrHeight <= 1)) {
        const float fixed =
            std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0;
        Log::Warning(where + "matchWidthOrHeight " + NumberText(matchWidthOrHeight) +
                     " is outside 0 to 1; using " + NumberText(fixed));
        matchWidthOrHeight = fixed;
    }
    if (scaleMode != CanvasScaleMode::ConstantPixelSize &&
        scaleMode != CanvasScaleMode::ScaleWithScreenSize) {
        Log::Warning(where + "scaleMode " + std::to_string(static_cast<int>(scaleMode)) +
                     " is unknown; using ScaleWithScreenSize");
        scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    }
}

void Canvas::OnEnable() {
    Engine::Current().GetService<UiEvents>();
}

void FieldCodec<CanvasScaleMode>::Read(CanvasScaleMode& out, const nlohmann::json& j,
                                       FieldReader&) {
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (name == "ScaleWithScreenSize") {
            out = CanvasScaleMode::ScaleWithScreenSize;
            return;
        }
        if (name == "ConstantPixelSize") {
            out = CanvasScaleMode::ConstantPixelSize;
            return;
        }
    }
    // Names match exactly, including case; on failure the output keeps its value.
    throw FieldError("expected \"ScaleWithScreenSize\" or \"ConstantPixelSize\", got " +
                     DescribeJson(j));
}

}  // namespace engine
