#pragma once
// The renderer as the game draws with it: the built models registered by mesh name and the
// interface atlases loaded from the content folder. What is missing is said once and drawn
// without (boxes for meshes, flat colour for sprites), so a partial content folder still plays.

#include <filesystem>
#include <memory>
#include <ostream>

#include "engine/core/engine.hpp"
#include "engine/render/renderer.hpp"

namespace app {

// Null, with the reason written to `out`, when GL cannot draw at all.
std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Engine& engine,
                                                   const std::filesystem::path& contentDir,
                                                   std::ostream& out);

}  // namespace app
