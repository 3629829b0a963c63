#include "app/game_renderer.hpp"

#include <string>

#include "engine/render/mesh_library.hpp"

namespace app {
namespace {

// Where the build puts the interface atlases, and their names (tools/uibuild).
constexpr const char* kUiFolder = "ui";
constexpr const char* kSpriteAtlas = "sprites";
constexpr const char* kGlyphAtlas = "brovik-ui";

}  // namespace

std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Engine& engine,
                                                   const std::filesystem::path& contentDir,
                                                   std::ostream& out) {
    std::string why;
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::Create(why);
    if (!renderer) {
        out << "brovik: the renderer cannot start: " << why << "\n";
        return nullptr;
    }
    engine::LoadBuiltModels(engine, contentDir);
    renderer->LoadUiAtlases(contentDir / kUiFolder, kSpriteAtlas, kGlyphAtlas);
    return renderer;
}

}  // namespace app
