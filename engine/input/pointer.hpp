#pragma once
// Where the primary pointer (the first finger, or the mouse) comes from.
//
// Positions are in screen pixels with the origin at the bottom-left corner, y growing upwards.
// A source is sampled once per frame, at the start of the frame; the frame's down / held / up
// flags come from comparing that sample with the previous frame's. A press and release that
// both happen between two samples are therefore not seen at all: a platform backend that must
// not lose quick taps has to hold the press until it has been sampled once.

#include <deque>

#include "engine/math/types.hpp"

namespace engine {

struct PointerSample {
    bool pressed = false;
    Vec2 position{0, 0};

    friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

class PointerSource {
  public:
    virtual ~PointerSource() = default;
    // Called once per frame by the Input service.
    virtual PointerSample Sample() = 0;
};

// Platforms whose window events count y downwards from the top-left corner convert with this.
inline Vec2 TopLeftToBottomLeft(Vec2 topLeftPixels, float screenHeight) {
    return {topLeftPixels.x, screenHeight - topLeftPixels.y};
}

// A source the app drives directly from its mouse or touch callbacks. It reports the state
// last set; it does not latch, so a press released before the next sample is lost.
class ManualPointer : public PointerSource {
  public:
    void Set(bool pressed, Vec2 position) { state_ = {pressed, position}; }
    void SetPressed(bool pressed) { state_.pressed = pressed; }
    void SetPosition(Vec2 position) { state_.position = position; }
    const PointerSample& State() const { return state_; }

    PointerSample Sample() override { return state_; }

  private:
    PointerSample state_;
};

// A queue of per-frame samples for tests, bots and headless runs. Each Sample() takes the
// next queued frame; once the queue is empty the last state repeats, so a pointer left
// pressed stays held. Every command appends frames after those already queued and starts
// from the state the queue ends in.
class ScriptedPointer : public PointerSource {
  public:
    // One frame pressed at `at` (a down frame if the pointer was released before).
    void Press(Vec2 at);
    // One frame at `to`, pressed or not as before.
    void MoveTo(Vec2 to);
    // One frame released where the pointer was.
    void Release();
    // `frames` more frames of the same state.
    void Hold(int frames);
    // `frames` pressed frames moving in even steps from the current position; the last frame
    // is exactly at `to`. From a released pointer the first of them is the down frame, so
    // Press first to start the drag at a chosen point.
    void DragTo(Vec2 to, int frames);
    // One frame exactly as given.
    void Queue(PointerSample sample);
    void Clear() { queue_.clear(); }

    // Frames queued and not yet sampled.
    int Pending() const { return static_cast<int>(queue_.size()); }
    // The state the pointer is in once every queued frame has been sampled.
    const PointerSample& EndState() const { return queue_.empty() ? current_ : queue_.back(); }

    PointerSample Sample() override;

  private:
    std::deque<PointerSample> queue_;
    PointerSample current_;
};

}  // namespace engine
