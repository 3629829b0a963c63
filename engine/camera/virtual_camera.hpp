#pragma once
// A virtual camera: a candidate shot. It places its own object each frame (the body follows a
// target at an offset, the aim looks at a target); the CameraBrain on the real camera shows
// the live one, blending between shots.
//
// Without a follow target the object stays where it is put; without a look-at target it keeps
// its rotation. Poses are updated every frame for every active virtual camera, live or not,
// so a camera that goes live is already where it should be.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/math/types.hpp"

namespace engine {

class VirtualCamera : public Component {
  public:
    // The live camera is the active one with the highest priority; among equals, the one
    // activated last.
    int priority = 10;
    // Seconds a brain takes to blend to this camera when it goes live; 0 or less cuts.
    float blendTime = 1;
    Ref<SceneObject> follow;
    Ref<SceneObject> lookAt;
    // From the follow target to the camera, in world axes.
    Vec3 followOffset{0, 0, -10};
    // Seconds to close 99% of the gap to the desired position, per world axis, and to the
    // desired rotation; 0 keeps up exactly. The first update after activation always snaps.
    Vec3 followDamping{0, 0, 0};
    float aimDamping = 0;

    // Moves this camera's object on by `dt` seconds towards where body and aim put it.
    void UpdatePose(float dt);
    // The order in which cameras were activated: a later activation has a larger number.
    uint64_t ActivationSequence() const { return activationSequence_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool snapNext_ = true;
    uint64_t activationSequence_ = 0;
};

}  // namespace engine
