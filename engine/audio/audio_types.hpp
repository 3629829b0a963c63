#pragma once

namespace engine {

// Makes AudioSource and VideoPlayer known to scene files and template copies. Safe to call
// again (each call starts their schemas afresh).
void RegisterAudioTypes();

}  // namespace engine
