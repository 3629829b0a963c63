#pragma once
// Checks that several scenarios share: which virtual camera is live, analytics events, the
// followers shown, the fail image's alpha.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/ui/image.hpp"
#include "tests/game/support/run_scene.hpp"

namespace game_test {

// The camera the rig makes live: the active one activated last (all have equal priority).
inline int LiveCameraIndex(const RunScene& scene) {
    int live = -1;
    uint64_t latest = 0;
    for (int i = 0; i < kCameras; ++i) {
        const engine::SceneObject& cam = scene.Object(paths::Camera(i));
        if (!cam.ActiveInHierarchy()) continue;
        const auto* v = cam.GetComponent<engine::VirtualCamera>();
        if (v && v->ActivationSequence() >= latest) {
            latest = v->ActivationSequence();
            live = i;
        }
    }
    return live;
}

// Camera `index` is shown and live, and the run view of the level before it is hidden.
inline void ExpectLiveCamera(const RunScene& scene, int index) {
    EXPECT_TRUE(scene.IsShown(paths::Camera(index))) << "camera " << index << " is hidden";
    EXPECT_EQ(LiveCameraIndex(scene), index);
    if (index >= 2) {
        EXPECT_FALSE(scene.IsShown(paths::Camera(index - 1)))
            << "camera " << index - 1 << " is still shown";
    }
    if (index == 1) {
        for (int i = 2; i < kCameras; ++i) {
            EXPECT_FALSE(scene.IsShown(paths::Camera(i))) << "camera " << i << " is shown";
        }
    }
}

// After a frame has run: the camera brain shows camera `index`.
inline void ExpectBrainShows(const RunScene& scene, int index) {
    const auto& brain = scene.Get<engine::CameraBrain>(paths::kMainCamera);
    const auto* live = brain.LiveCamera();
    ASSERT_NE(live, nullptr) << "the camera brain shows no virtual camera";
    EXPECT_EQ(live->Object().Path(), paths::Camera(index));
}

inline bool HasEvent(const RunScene& scene, const std::string& name, const std::string& parameter,
                     const std::string& value) {
    for (const auto& event : scene.Analytics().events) {
        if (event.name != name) continue;
        for (const auto& p : event.parameters) {
            if (p.name == parameter && p.IsText() && p.Text() == value) return true;
        }
    }
    return false;
}

// Indices of the followers whose objects are shown.
inline std::vector<int> ShownFollowers(const RunScene& scene) {
    std::vector<int> shown;
    for (int i = 0; i < kBrood; ++i) {
        if (scene.IsShown(paths::Follower(i))) shown.push_back(i);
    }
    return shown;
}

inline std::vector<int> FirstN(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

inline float FailAlpha(const RunScene& scene) {
    return scene.Get<engine::Image>(paths::kFailImage).color.a;
}

inline float PlayerZ(const RunScene& scene) {
    return scene.Object(paths::kPlayer).Position().z;
}

inline float PlayerX(const RunScene& scene) {
    return scene.Object(paths::kPlayer).Position().x;
}

}  // namespace game_test
