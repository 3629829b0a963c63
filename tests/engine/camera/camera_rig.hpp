#pragma once
// An engine with a brain on the main camera, and a quick way to add virtual cameras.

#include <string>

#include <gtest/gtest.h>

#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/math/rotation.hpp"

namespace engine {

inline constexpr float kFrame = 1.0f / 60;

// q and -q are the same rotation, so rotations are compared by where they send the axes.
inline void ExpectSameRotation(Quat actual, Quat expected, float tolerance = 1e-5f) {
    for (Vec3 axis : {kWorldRight, kWorldUp, kWorldForward}) {
        const Vec3 a = actual * axis, b = expected * axis;
        EXPECT_NEAR(glm::distance(a, b), 0.0f, tolerance)
            << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << ") goes to (" << a.x
            << ", " << a.y << ", " << a.z << ") instead of (" << b.x << ", " << b.y << ", " << b.z
            << ")";
    }
}

struct CameraRig {
    CameraRig() { brain = e.CreateObject("Main Camera")->AddComponent<CameraBrain>(); }

    // A fixed shot (no targets) at a place and yaw.
    VirtualCamera& AddShot(const std::string& name, int priority, Vec3 position = {0, 0, 0},
                           float yaw = 0, float blendTime = 0) {
        SceneObject* object = e.CreateObject(name);
        object->SetPosition(position);
        object->SetRotation(EulerToQuat({0, yaw, 0}));
        auto* camera = object->AddComponent<VirtualCamera>();
        camera->priority = priority;
        camera->blendTime = blendTime;
        return *camera;
    }

    std::string LiveName() const {
        VirtualCamera* live = brain->LiveCamera();
        return live ? live->Object().Name() : "(none)";
    }
    SceneObject& View() const { return brain->Object(); }

    Engine e;
    CameraBrain* brain = nullptr;
};

}  // namespace engine
