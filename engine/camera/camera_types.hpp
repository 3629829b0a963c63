#pragma once

namespace engine {

// Makes VirtualCamera and CameraBrain known to scene files and template copies. Safe to call
// again (each call starts their schemas afresh).
void RegisterCameraTypes();

}  // namespace engine
