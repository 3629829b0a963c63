/*
 * Turns drag callbacks into smoothed movement. Drag only adds to pendingOffset and OnFrame pays it
 * out to the target, so drags arriving between two frames add up. OnEnable and OnDisable attach
 * and detach the listener with this object as the key.
 */
#include "game/run/touch_translate.hpp"

#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"

engine::SceneObject& TouchTranslate::Target() {
    engine::SceneObject* moved = target.Get();
    return moved ? *moved : Object();
}

void TouchTranslate::OnEnable() {
    engine::Input& input = engine::Engine::Current().GetService<engine::Input>();
    input.RemoveDragListeners(this);  // one listener, however often it is enabled
    input.AddDragListener(this, [this](float magnitude) { Drag(magnitude); });
}

void TouchTranslate::OnDisable() {
    if (auto* input = engine::Engine::Current().FindService<engine::Input>()) {
        input->RemoveDragListeners(this);
    }
}

void TouchTranslate::Drag(float magnitude) {
    engine::Vec3 motion = dragDirection * magnitude;
    if (space == DragSpace::Self) motion = Target().TransformVector(motion);
    if (timeScaling) motion *= engine::Time::Delta();
    pendingOffset += motion * multiplier;
}

// Each frame the target takes the share 1 - e^(-damping x dt) of the offset still pending.
void TouchTranslate::OnFrame() {
    // Drags are still collected while not live, so they are discarded here; kept, they would move
    // the target as soon as isLive turned true.
    if (!isLive) {
        pendingOffset = {0, 0, 0};
        return;
    }
    // With damping 10 and a frame of 0.02 s the share is 1 - e^-0.2, about 0.18: a pending 1.0
    // moves the target by 0.18 and leaves 0.82. Damping 0 moves nothing.
    const float share = damping < 0 ? 1.0f : 1.0f - std::exp(-damping * engine::Time::Delta());
    const engine::Vec3 remaining = pendingOffset * (1.0f - share);
    engine::SceneObject& moved = Target();
    moved.SetPosition(moved.Position() + (pendingOffset - remaining));
    pendingOffset = remaining;
}
