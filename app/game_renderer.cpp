#include "app/game_renderer.hpp"

#include <ostream>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/texture/texture_set.hpp"

namespace app {
namespace {

// Where the build puts the interface atlases, and their names (tools/uibuild).
constexpr const char* kUiFolder = "ui";
constexpr const char* kSpriteAtlas = "sprites";
constexpr const char* kGlyphAtlas = "brovik-ui";
// Where the build puts the world's textures (tools/uibuild textures).
constexpr const char* kTextureFolder = "textures";

// Every built texture, by the name materials give it. One that cannot be loaded is said once
// here; the renderer then draws its materials white and names the texture when first drawn.
void LoadTextures(engine::Renderer& renderer, const std::filesystem::path& directory) {
    std::vector<engine::Texture> textures;
    std::vector<std::string> problems;
    engine::LoadTextureSet(directory, textures, problems);
    for (const std::string& problem : problems) engine::Log::Warning("Renderer: " + problem);
    for (const engine::Texture& t : textures) {
        engine::PixelImage image;
        image.width = t.image.width;
        image.height = t.image.height;
        image.rgba = t.image.pixels;
        renderer.SetTexture(t.name, image);
    }
}

}  // namespace

bool PrintFailure(std::ostream& out, const std::string& problem) {
    out << "brovik: " << problem << "\n";
    return false;
}

std::future<engine::UiAtlasFiles> ReadUiAtlasesOnWorker(const std::filesystem::path& contentDir) {
    return std::async(std::launch::async, [folder = contentDir / kUiFolder] {
        return engine::ReadUiAtlases(folder, kSpriteAtlas, kGlyphAtlas);
    });
}

void LoadGameWorld(engine::Engine& engine, engine::Renderer& renderer,
                   const std::filesystem::path& contentDir) {
    engine::LoadBuiltModels(engine, contentDir);
    LoadTextures(renderer, contentDir / kTextureFolder);
}

std::unique_ptr<engine::Renderer> MakeGameRenderer(engine::Engine& engine,
                                                   const std::filesystem::path& contentDir,
                                                   std::string& problem, GameRendererStart start) {
    const auto mark = [&start](const char* phase) {
        if (start.report) start.report->Mark(phase);
    };
    std::string why;
    std::unique_ptr<engine::Renderer> renderer = engine::Renderer::Create(why);
    if (!renderer) {
        problem = "the renderer cannot start: " + why;
        return nullptr;
    }
    mark("shaders");
    if (start.atlases) {
        renderer->UseUiAtlases(start.atlases->get());
    } else {
        renderer->LoadUiAtlases(contentDir / kUiFolder, kSpriteAtlas, kGlyphAtlas);
    }
    mark("atlases");
    if (start.withWorld) {
        LoadGameWorld(engine, *renderer, contentDir);
        mark("models and textures");
    }
    return renderer;
}

}  // namespace app
