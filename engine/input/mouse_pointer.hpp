#pragma once
// The mouse as the primary pointer of a windowed app, and the letterbox that maps window
// pixels to the game's screen.
//
// The game draws into a viewport of a fixed aspect ratio centred in the window (black bars
// fill the rest), so the game's screen is that viewport: a press on a bar is no touch at
// all, and a drag that leaves the viewport stays at its edge until the button comes up.
//
//   MousePointer mouse;
//   mouse.SetViewport(Letterbox(windowSize, 9, 16), windowSize.y);
//   input.SetScreenSize(viewport.width, viewport.height);
//   input.SetSource(&mouse);
//   ... on the window's events: mouse.Press(at), mouse.MoveTo(at), mouse.Release(at)

#include <optional>

#include "engine/input/pointer.hpp"
#include "engine/math/types.hpp"

namespace engine {

// Pixels of a window's drawable area, x from the left and y from the bottom (GL's way).
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest rectangle of aspect aspectWidth:aspectHeight that fits a width x height area,
// centred; the spare pixels go to the bars (an odd one to the right or top bar). An empty
// area gives an empty rectangle.
PixelRect Letterbox(int width, int height, int aspectWidth, int aspectHeight);

// A point of the window, in pixels from its top-left corner, as a point of the viewport in
// pixels from the viewport's bottom-left corner; nothing when it lies outside the viewport.
std::optional<Vec2> WindowToViewport(Vec2 windowTopLeft, int windowHeight, PixelRect viewport);
// The same point brought to the nearest point of the viewport first.
Vec2 WindowToViewportClamped(Vec2 windowTopLeft, int windowHeight, PixelRect viewport);

// The mouse's left button as the finger. Positions come in window pixels from the top-left
// corner and leave in viewport pixels from the bottom-left, as the Input service counts.
// A press and release that both happen between two samples are kept: the press is sampled
// once, the release in the sample after.
class MousePointer : public PointerSource {
  public:
    void SetViewport(PixelRect viewport, int windowHeight);
    const PixelRect& Viewport() const { return viewport_; }

    // A press outside the viewport is ignored (and so is its release).
    void Press(Vec2 windowTopLeft);
    void MoveTo(Vec2 windowTopLeft);
    void Release(Vec2 windowTopLeft);

    PointerSample Sample() override;

  private:
    Vec2 ToViewport(Vec2 windowTopLeft) const;

    PixelRect viewport_;
    int windowHeight_ = 0;
    PointerSample state_;
    bool pressUnsampled_ = false;  // pressed since the last sample
    bool releaseWaiting_ = false;  // released before that press was sampled
};

}  // namespace engine
