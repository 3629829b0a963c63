#pragma once
// The renderer as the game draws with it: the built models registered by mesh name and the
// interface atlases loaded from the content folder. What is missing is said once and drawn
// without (boxes for meshes, flat colour for sprites), so a partial content folder still plays.

#include <filesystem>
#include <future>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/startup_report.hpp"
#include "engine/core/engine.hpp"
#include "engine/render/renderer.hpp"

namespace app {

// The interface atlases of the content folder, read on a worker: they need no GL, and
// decoding the sprite atlas is the longest part of the start-up, so it goes on while the
// window and its context open.
std::future<engine::UiAtlasFiles> ReadUiAtlasesOnWorker(const std::filesystem::path& contentDir);

struct GameRendererStart {
    // Marked through each part of the set-up; null: none.
    StartupReport* report = nullptr;
    // The atlases being read already (ReadUiAtlasesOnWorker); null: read them here.
    std::future<engine::UiAtlasFiles>* atlases = nullptr;
    // Without the world only the interface atlases are loaded (what the splash draws), and
    // LoadGameWorld adds the rest.
    bool withWorld = true;
};

// Null, with `problem` saying why ("the renderer cannot start: ..."), when GL cannot draw at
// all. The caller prints it: the web build has no streams.
std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Engine& engine,
                                                   const std::filesystem::path& contentDir,
                                                   std::string& problem,
                                                   GameRendererStart start = {});

// Prints "brovik: <problem>" and a newline to `out`; false, for the caller to return.
bool PrintFailure(std::ostream& out, const std::string& problem);

// The built models and the world's textures, which only the game scene draws: a browser loads
// them after the splash's first frame, so the page shows something sooner.
void LoadGameWorld(engine::Engine& engine, engine::Renderer& renderer,
                   const std::filesystem::path& contentDir);

}  // namespace app
