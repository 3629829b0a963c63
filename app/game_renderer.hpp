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

// Null, with the reason written to `out`, when GL cannot draw at all. Without `withWorld` only
// the interface atlases are loaded (what the splash draws), and LoadGameWorld adds the rest.
std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Engine& engine,
                                                   const std::filesystem::path& contentDir,
                                                   std::ostream& out, bool withWorld = true);

// The built models and the world's textures, which only the game scene draws: a browser loads
// them after the splash's first frame, so the page shows something sooner.
void LoadGameWorld(engine::Engine& engine, engine::Renderer& renderer,
                   const std::filesystem::path& contentDir);

}  // namespace app
