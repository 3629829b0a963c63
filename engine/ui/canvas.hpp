#pragma once
// The root of a user interface drawn over the screen. Everything below it is laid out in
// canvas units: the canvas is as many units across as the screen has pixels divided by the
// scale factor, so a layout made for the reference resolution keeps its proportions on other
// screens.
//
// Scale with screen size: the factor is the screen-to-reference ratio of the width (match 0)
// or of the height (match 1), or between the two in log space for matches in between, so 0.5
// on a screen twice as wide and as tall as the reference gives exactly 2. With match 0 the
// canvas is always the reference width across and as tall as the screen's aspect makes it.
// Constant pixel size: one unit per pixel.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/field_codec.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/ui_rect.hpp"

namespace engine {

enum class CanvasScaleMode : uint8_t { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
  public:
    Vec2 referenceResolution{1080, 1920};
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    // 0 matches the width, 1 the height.
    float matchWidthOrHeight = 0;

    // Pixels per canvas unit on a screen of `screenPixels`.
    float ScaleFactor(Vec2 screenPixels) const;
    // The canvas size in canvas units.
    Vec2 Size(Vec2 screenPixels) const { return screenPixels / ScaleFactor(screenPixels); }
    UiRect Rect(Vec2 screenPixels) const { return {{0, 0}, Size(screenPixels)}; }
    Vec2 ScreenToCanvas(Vec2 pixels, Vec2 screenPixels) const {
        return pixels / ScaleFactor(screenPixels);
    }
    Vec2 CanvasToScreen(Vec2 point, Vec2 screenPixels) const {
        return point * ScaleFactor(screenPixels);
    }

  protected:
    // Settings out of range (from scene data, say) are corrected here, with a warning.
    void OnCreate() override;
    // A canvas brings the pointer hit-testing service with it.
    void OnEnable() override;
};

// Scene data writes the mode by name: "ScaleWithScreenSize" or "ConstantPixelSize".
template <>
struct FieldCodec<CanvasScaleMode> : PlainCodec<CanvasScaleMode> {
    static void Read(CanvasScaleMode& out, const nlohmann::json& j, FieldReader&);
};

}  // namespace engine
