/*
 * Reads the scene list of a content folder, turns its entries into paths under that folder and
 * hands them to the engine. UseContent calls ReadSceneList before it touches the engine, so a bad
 * list adds neither a resource root nor scenes.
 */
#include "engine/bootstrap/content_list.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/resources.hpp"
#include "engine/scene/scene_file.hpp"

namespace engine {
namespace {

// A list of a few scene file names.
constexpr json_document::FileCap kSceneListCap{64u << 10, "a scene list"};

}  // namespace

bool ReadSceneList(const std::filesystem::path& contentDir,
                   std::vector<std::filesystem::path>& scenes, std::string& error) {
    const std::filesystem::path listFile = contentDir / "scenes.json";
    nlohmann::json doc;
    json_document::Problem problem;
    if (!json_document::ReadFile(listFile, doc, problem, kSceneListCap)) {
        error = json_document::Describe(listFile, problem) +
                " (is --content pointing at the content folder?)";
        return false;
    }
    if (!doc.is_object()) {
        error = listFile.string() + ": not a JSON object";
        return false;
    }
    auto it = doc.find("scenes");
    // The order matters: `it` may be looked into only once it is known not to be the end.
    if (it == doc.end() || !it->is_array() || it->empty()) {
        error = listFile.string() + ": \"scenes\" must be a non-empty list of scene file names";
        return false;
    }
    // The caller's old entries go only once the document has the right shape. A bad entry further
    // on returns with those before it already added, so the list may be used only when the result
    // is true.
    scenes.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        const nlohmann::json& entry = (*it)[i];
        if (!entry.is_string()) {
            error = listFile.string() + ": scenes[" + std::to_string(i) +
                    "] must be a file name, got " + entry.dump();
            return false;
        }
        const std::filesystem::path relative = entry.get<std::string>();
        // Normalizing first brings a hidden climb to the front: "scenes/../../x.json" becomes
        // "../x.json" and is refused. This works on the text of the path alone, without looking at
        // the disk.
        if (relative.is_absolute() || relative.lexically_normal().string().starts_with("..")) {
            error = listFile.string() + ": scenes[" + std::to_string(i) + "] \"" +
                    relative.string() + "\" must stay inside the content folder";
            return false;
        }
        scenes.push_back(contentDir / relative);
    }
    return true;
}

bool UseContent(Engine& engine, const std::filesystem::path& contentDir, std::string& error) {
    std::vector<std::filesystem::path> scenes;
    if (!ReadSceneList(contentDir, scenes, error)) return false;
    engine.GetService<Resources>().AddRoot(contentDir);
    AddSceneFiles(engine, scenes);
    return true;
}

}  // namespace engine
