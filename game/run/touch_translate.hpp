#pragma once
// The touch-translation helper on the player object: each horizontal drag of the finger adds
// drag direction x magnitude (x multiplier) to a pending offset, and every frame the target
// moves by the part of that offset that the damping lets through. It listens to the input
// service's drags itself: one drag per frame while the finger moves, with magnitude = the
// finger's horizontal movement since the previous frame / the screen width.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"

class TouchTranslate : public engine::Behaviour {
  public:
    enum class DragSpace { World = 0, Self = 1 };

    // The object moved; empty means the helper's own object.
    engine::Ref<engine::SceneObject> target;
    DragSpace space = DragSpace::World;
    engine::Vec3 dragDirection{1, 0, 0};
    float multiplier = 1;
    // Per second; a negative value moves the whole pending offset at once.
    float damping = 10;
    // Each drag is also multiplied by the frame's scaled time.
    bool timeScaling = false;
    engine::Vec3 pendingOffset{0, 0, 0};
    bool isLive = false;

    void Drag(float magnitude);
    engine::SceneObject& Target();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
};
