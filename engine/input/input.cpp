/*
 * Turns one pointer sample per engine frame into press state and drag events, and passes focus
 * changes on to the engine. Poll moves the current sample into the previous one, takes a fresh one
 * from the source and calls EmitDrag when both are pressed and x has changed. Callbacks may edit
 * the listener list while it is being walked, so removal only marks an entry, and
 * DropRemovedListeners erases the marked ones once no EmitDrag is running.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"

namespace engine {

Input::Input(Engine& engine) : engine_(engine) {}

void Input::OnPhase(Phase phase) {
    if (phase == Phase::Input) Poll();
}

void Input::Poll() {
    const int64_t frame = engine_.clock().frame;
    if (frame == polledFrame_) return;
    // Recorded before the drag goes out, so a listener that calls Poll returns at once instead of
    // shifting the samples a second time.
    polledFrame_ = frame;
    previous_ = current_;
    current_ = source_->Sample();
    const float dx = current_.position.x - previous_.position.x;
    // On a screen 1080 wide, moving from x 540 to 594 emits 54 / 1080 = 0.05.
    if (current_.pressed && previous_.pressed && dx != 0) EmitDrag(dx / screen_.x);
}

void Input::SetSource(PointerSource* source) {
    source_ = source ? source : &idle_;
}

void Input::SetScreenSize(float width, float height) {
    // Also turns away NaN and infinity; the width must stay above 0 because Poll divides by it.
    auto usable = [](float v) { return std::isfinite(v) && v > 0; };
    if (!usable(width) || !usable(height)) {
        Log::Warning("input: screen size " + NumberText(width) + " x " + NumberText(height) +
                     " refused (width and height must be above 0); keeping " +
                     NumberText(screen_.x) + " x " + NumberText(screen_.y));
        return;
    }
    screen_ = {width, height};
}

// ---- drags ----------------------------------------------------------------------------------

void Input::AddDragListener(const Entity* owner, std::function<void(float)> listener) {
    if (!listener) return;
    DragListener l;
    l.hasOwner = owner != nullptr;
    if (owner) l.owner = owner->Id();
    l.call = std::move(listener);
    dragListeners_.push_back(std::move(l));
}

void Input::RemoveDragListeners(const Entity* owner) {
    const ObjectId id = owner ? owner->Id() : ObjectId{};
    for (DragListener& l : dragListeners_) {
        if (l.hasOwner == (owner != nullptr) && l.owner == id) l.removed = true;
    }
    DropRemovedListeners();
}

size_t Input::DragListenerCount() const {
    return static_cast<size_t>(
        std::count_if(dragListeners_.begin(), dragListeners_.end(), [](const DragListener& l) {
            return !l.removed && (!l.hasOwner || ObjectTable::Resolve(l.owner) != nullptr);
        }));
}

void Input::EmitDrag(float magnitude) {
    ++emitting_;
    // Listeners added during the loop sit past `count` and wait for the next drag.
    const size_t count = dragListeners_.size();
    for (size_t i = 0; i < count; ++i) {
        DragListener& l = dragListeners_[i];
        if (l.removed) continue;
        if (l.hasOwner && !ObjectTable::Resolve(l.owner)) {
            l.removed = true;
            continue;
        }
        auto call = l.call;  // the list may grow, and move, while it runs
        call(magnitude);
    }
    --emitting_;
    DropRemovedListeners();
}

void Input::DropRemovedListeners() {
    // Erasing during a walk would shift entries under the index of an outer EmitDrag.
    if (emitting_ > 0) return;
    std::erase_if(dragListeners_, [](const DragListener& l) { return l.removed; });
}

// ---- focus ----------------------------------------------------------------------------------

void Input::SetFocus(bool focused) {
    if (focused == focused_) return;
    // Stored before sending, so behaviours that read HasFocus while being notified see the new
    // state.
    focused_ = focused;
    engine_.SendFocus(focused);
}

}  // namespace engine
