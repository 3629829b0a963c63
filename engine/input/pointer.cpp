/*
 * Builds a queue of pointer samples, one per frame, which Sample plays back from the front.
 * Relative commands start from EndState, the last queued sample or, with nothing queued, the last
 * one played, so a whole gesture can be scripted before any frame runs.
 */
#include "engine/input/pointer.hpp"

#include <string>

#include "engine/log/log.hpp"

namespace engine {

void ScriptedPointer::Press(Vec2 at) {
    Queue({true, at});
}

void ScriptedPointer::MoveTo(Vec2 to) {
    Queue({EndState().pressed, to});
}

void ScriptedPointer::Release() {
    Queue({false, EndState().position});
}

void ScriptedPointer::Hold(int frames) {
    if (frames < 0) {
        Log::Warning("scripted pointer: Hold(" + std::to_string(frames) +
                     ") needs a frame count of 0 or more; nothing queued");
        return;
    }
    const PointerSample state = EndState();
    for (int i = 0; i < frames; ++i) Queue(state);
}

void ScriptedPointer::DragTo(Vec2 to, int frames) {
    if (frames < 1) {
        Log::Warning("scripted pointer: DragTo(..., " + std::to_string(frames) +
                     ") needs at least 1 frame; dragging in 1");
        frames = 1;
    }
    // Read once before the loop, because each queued step changes EndState. Going from x 0 to 100
    // in 4 frames queues 25, 50, 75 and 100.
    const Vec2 from = EndState().position;
    for (int i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        // The last step is `to` itself rather than an interpolation that may round off it.
        Queue({true, i == frames ? to : from + (to - from) * t});
    }
}

void ScriptedPointer::Queue(PointerSample sample) {
    queue_.push_back(sample);
}

PointerSample ScriptedPointer::Sample() {
    if (!queue_.empty()) {
        current_ = queue_.front();
        queue_.pop_front();
    }
    return current_;
}

}  // namespace engine
