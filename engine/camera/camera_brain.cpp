#include "engine/camera/camera_brain.hpp"

#include <algorithm>

#include "engine/camera/camera_director.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/math/easing.hpp"
#include "engine/math/rotation.hpp"

namespace engine {

VirtualCamera* CameraBrain::LiveCamera() const {
    return live_.Get();
}

float CameraBrain::BlendProgress() const {
    if (!blending_) return 1;
    return static_cast<float>(std::clamp(blendElapsed_ / blendDuration_, 0.0, 1.0));
}

void CameraBrain::OnEnable() {
    live_ = nullptr;
    hasShown_ = false;
    blending_ = false;
    Engine::Current().GetService<CameraDirector>().Enter(*this);
}

void CameraBrain::OnDisable() {
    if (auto* director = Engine::Current().FindService<CameraDirector>()) director->Leave(*this);
}

void CameraBrain::Advance(float dt, VirtualCamera* live) {
    // A live camera that was destroyed reads null here, which counts as a change.
    if (live != live_.Get()) {
        // The frame of the change adds no time, so a blend begins at progress 0, on the old pose.
        // With blendTime 1 and frames of 0.25 s, progress reads 0, 0.25, 0.5, 0.75, and the fifth
        // frame copies the shot exactly.
        GoLive(live);
    } else if (blending_) {
        blendElapsed_ += dt;
    }
    if (live) Place(*live);
}

void CameraBrain::GoLive(VirtualCamera* camera) {
    live_ = camera;
    blending_ = camera && hasShown_ && camera->blendTime > 0;
    if (blending_) {
        // Blends start from what was on screen, even halfway through another blend.
        fromPosition_ = Object().Position();
        fromRotation_ = Object().Rotation();
        blendElapsed_ = 0;
        blendDuration_ = camera->blendTime;
    }
    if (camera) hasShown_ = true;
}

void CameraBrain::Place(const VirtualCamera& camera) {
    const SceneObject& shot = camera.Object();
    if (blending_ && blendElapsed_ >= blendDuration_ - kTimeEpsilon) blending_ = false;
    if (!blending_) {
        Object().SetPosition(shot.Position());
        Object().SetRotation(shot.Rotation());
        return;
    }
    // The view eases in and out of a blend rather than starting and stopping with a jolt.
    const float t = Evaluate(Ease::InOutSine, BlendProgress());
    Object().SetPosition(glm::mix(fromPosition_, shot.Position(), t));
    Object().SetRotation(SlerpShortest(fromRotation_, shot.Rotation(), t));
}

}  // namespace engine
