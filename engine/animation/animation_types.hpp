#pragma once

namespace engine {

// Makes Animator known to scene files and template copies. Safe to call again (each call
// starts its schema afresh).
void RegisterAnimationTypes();

}  // namespace engine
