#pragma once

namespace engine {

// Registers every engine component type with the type registry, so scene files and template
// copies know them. Safe to call more than once.
void RegisterEngineTypes();

}  // namespace engine
