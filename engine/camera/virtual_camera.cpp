#include "engine/camera/virtual_camera.hpp"

#include <cmath>

#include "engine/camera/camera_director.hpp"
#include "engine/math/rotation.hpp"

namespace engine {

namespace {

// The share of the remaining gap to close in `dt` seconds so that 99% of it is closed after
// `damping` seconds, whatever the frame rate.
float DampShare(float damping, float dt) {
    if (!(damping > 0)) return 1;
    return 1 - std::exp(-dt * std::log(100.0f) / damping);
}

Vec3 Damp(Vec3 from, Vec3 to, Vec3 damping, float dt) {
    return from + (to - from) * Vec3(DampShare(damping.x, dt), DampShare(damping.y, dt),
                                     DampShare(damping.z, dt));
}

}  // namespace

void VirtualCamera::UpdatePose(float dt) {
    SceneObject& self = Object();
    if (SceneObject* target = follow.Get()) {
        const Vec3 desired = target->Position() + followOffset;
        self.SetPosition(snapNext_ ? desired : Damp(self.Position(), desired, followDamping, dt));
    }
    if (SceneObject* target = lookAt.Get()) {
        const Vec3 toTarget = target->Position() - self.Position();
        // Sitting on the target gives no direction to look in; keep the last one.
        if (glm::dot(toTarget, toTarget) > 1e-12f) {
            const Quat desired = LookRotation(toTarget, kWorldUp);
            self.SetRotation(
                snapNext_ ? desired
                          : SlerpShortest(self.Rotation(), desired, DampShare(aimDamping, dt)));
        }
    }
    snapNext_ = false;
}

void VirtualCamera::OnEnable() {
    snapNext_ = true;
    activationSequence_ = Engine::Current().GetService<CameraDirector>().Enter(*this);
}

void VirtualCamera::OnDisable() {
    if (auto* director = Engine::Current().FindService<CameraDirector>()) director->Leave(*this);
}

}  // namespace engine
