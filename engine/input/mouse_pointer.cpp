/*
 * Letterbox computes the viewport, and the conversion functions map window points into it by
 * flipping y and subtracting the viewport's corner. MousePointer applies them to button events and
 * keeps one current state, which Sample hands out once per call. Two flags hold back a release
 * that arrives before its press was sampled, so that a fast click is not lost.
 */
#include "engine/input/mouse_pointer.hpp"

#include <algorithm>
#include <cstdint>

namespace engine {

// Compares the two aspects by cross-multiplying. For 1920 x 1080 at 9:16, 1920 * 16 = 30720
// exceeds 1080 * 9 = 9720, so the height stays 1080 and the width is 9720 / 16 = 607. The bars
// take 656 pixels on the left and 657 on the right.
PixelRect Letterbox(int width, int height, int aspectWidth, int aspectHeight) {
    if (width <= 0 || height <= 0 || aspectWidth <= 0 || aspectHeight <= 0) return {};
    // Whole-number arithmetic, so that a window of exactly the aspect has no bars at all.
    const int64_t wideBy = int64_t{width} * aspectHeight;
    const int64_t tallBy = int64_t{height} * aspectWidth;
    PixelRect r;
    if (wideBy > tallBy) {  // wider than the aspect: bars left and right
        r.height = height;
        r.width = static_cast<int>(tallBy / aspectHeight);
    } else {  // taller (or exact): bars above and below
        r.width = width;
        r.height = static_cast<int>(wideBy / aspectWidth);
    }
    // The division can round down to 0 in a very thin window; a 100 x 1 area at 9:16 gives 9 / 16
    // = 0. Each side is kept at 1 pixel or more.
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

namespace {

Vec2 Local(Vec2 windowTopLeft, int windowHeight, PixelRect viewport) {
    const Vec2 bottomLeft = TopLeftToBottomLeft(windowTopLeft, static_cast<float>(windowHeight));
    return {bottomLeft.x - static_cast<float>(viewport.x),
            bottomLeft.y - static_cast<float>(viewport.y)};
}

}  // namespace

// The far edges count as inside, so a result may equal the viewport's width or height.
std::optional<Vec2> WindowToViewport(Vec2 windowTopLeft, int windowHeight, PixelRect viewport) {
    const Vec2 p = Local(windowTopLeft, windowHeight, viewport);
    if (p.x < 0 || p.y < 0 || p.x > static_cast<float>(viewport.width) ||
        p.y > static_cast<float>(viewport.height)) {
        return std::nullopt;
    }
    return p;
}

Vec2 WindowToViewportClamped(Vec2 windowTopLeft, int windowHeight, PixelRect viewport) {
    const Vec2 p = Local(windowTopLeft, windowHeight, viewport);
    return {std::clamp(p.x, 0.0f, static_cast<float>(viewport.width)),
            std::clamp(p.y, 0.0f, static_cast<float>(viewport.height))};
}

// Affects later events; a position already held in state_ is not converted again.
void MousePointer::SetViewport(PixelRect viewport, int windowHeight) {
    viewport_ = viewport;
    windowHeight_ = windowHeight;
}

Vec2 MousePointer::ToViewport(Vec2 windowTopLeft) const {
    return WindowToViewportClamped(windowTopLeft, windowHeight_, viewport_);
}

void MousePointer::Press(Vec2 windowTopLeft) {
    const std::optional<Vec2> at = WindowToViewport(windowTopLeft, windowHeight_, viewport_);
    // state_.pressed stays true while a release is waiting, so a second press before the next
    // sample is dropped.
    if (!at || state_.pressed) return;
    state_ = {true, *at};
    pressUnsampled_ = true;
    releaseWaiting_ = false;
}

void MousePointer::MoveTo(Vec2 windowTopLeft) {
    // A hovering mouse moves no finger: the position is the last touch's until the next press.
    if (state_.pressed && !releaseWaiting_) state_.position = ToViewport(windowTopLeft);
}

void MousePointer::Release(Vec2 windowTopLeft) {
    if (!state_.pressed || releaseWaiting_) return;
    // The release's own position is not used here: the pointer comes up where it was last
    // recorded.
    if (pressUnsampled_) {
        releaseWaiting_ = true;
        return;
    }
    state_ = {false, ToViewport(windowTopLeft)};
}

// The copy is taken before a waiting release is applied. After Press and Release with no sample
// between them, the first Sample returns pressed and the second returns released at the same
// position.
PointerSample MousePointer::Sample() {
    const PointerSample sample = state_;
    pressUnsampled_ = false;
    if (releaseWaiting_) {
        releaseWaiting_ = false;
        state_.pressed = false;
    }
    return sample;
}

}  // namespace engine
