#pragma once

namespace engine {

// Makes Effect known to scene files and template copies. Safe to call again (each call starts
// its schema afresh).
void RegisterEffectsTypes();

}  // namespace engine
