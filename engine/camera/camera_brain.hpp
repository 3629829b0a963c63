#pragma once
// Sits on the real camera's object and shows the live virtual camera: it moves its object to
// that camera's pose, blending over the new camera's blend time whenever the live camera
// changes (eased in and out: position in a straight line, rotation the shorter way round,
// scaled time). The very first camera a brain shows is cut to. When no camera is live the
// object stays put.
//
// The brain runs after everything else in the frame (see CameraDirector), so it shows where
// targets moved to in that frame.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"

namespace engine {

class VirtualCamera;

class CameraBrain : public Behaviour {
  public:
    VirtualCamera* LiveCamera() const;
    bool IsBlending() const { return blending_; }
    // The share of the blend time gone: 0 when a blend starts, 1 once it is over (and whenever
    // no blend is running). The view moves by this share eased in and out (InOutSine).
    float BlendProgress() const;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class CameraDirector;

    // One frame: `live` is the camera that should be shown now, or null.
    void Advance(float dt, VirtualCamera* live);
    void GoLive(VirtualCamera* camera);
    void Place(const VirtualCamera& camera);

    Ref<VirtualCamera> live_;
    bool hasShown_ = false;  // a camera was shown since enabling, so a change can blend
    bool blending_ = false;
    // Double: summed frame times must reach the blend time within kTimeEpsilon.
    double blendElapsed_ = 0;
    double blendDuration_ = 0;
    Vec3 fromPosition_{0, 0, 0};
    Quat fromRotation_{1, 0, 0, 0};
};

}  // namespace engine
