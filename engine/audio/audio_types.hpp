#pragma once

namespace engine {

// Makes AudioSource known to scene files and template copies. Safe to call
// again (each call starts its schema afresh).
void RegisterAudioTypes();

}  // namespace engine
