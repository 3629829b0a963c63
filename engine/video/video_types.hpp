#pragma once

namespace engine {

// Makes VideoPlayer known to scene files and template copies. Safe to call again (each call
// starts its schema afresh).
void RegisterVideoTypes();

}  // namespace engine
