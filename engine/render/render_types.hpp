#pragma once

namespace engine {

// Makes MeshRenderer, Camera and Light known to scene files and template copies. Safe to
// call again (each call starts their schemas afresh).
void RegisterRenderTypes();

}  // namespace engine
