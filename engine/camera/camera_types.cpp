/*
 * Names the camera settings that scene files can set and template copies carry over. Snap state
 * and activation number are not listed, because enabling a camera sets them anew.
 */
#include "engine/camera/camera_types.hpp"

#include "engine/camera/camera_brain.hpp"
#include "engine/camera/virtual_camera.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void RegisterCameraTypes() {
    RegisterComponent<VirtualCamera>("VirtualCamera")
        .Field("priority", &VirtualCamera::priority)
        .Field("blendTime", &VirtualCamera::blendTime)
        .Field("follow", &VirtualCamera::follow)
        .Field("lookAt", &VirtualCamera::lookAt)
        .Field("followOffset", &VirtualCamera::followOffset)
        .Field("followDamping", &VirtualCamera::followDamping)
        .Field("aimDamping", &VirtualCamera::aimDamping);
    // No fields are listed: OnEnable resets what the brain shows.
    RegisterComponent<CameraBrain>("CameraBrain");
}

}  // namespace engine
