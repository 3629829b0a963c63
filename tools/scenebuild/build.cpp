#include "tools/scenebuild/build.hpp"

#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "app/app_types.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/binary_scene.hpp"
#include "engine/scene/json_document.hpp"
#include "engine/scene/scene_file.hpp"
#include "tools/scenebuild/expand.hpp"
#include "tools/scenebuild/rules.hpp"
#include "tools/scenebuild/source_files.hpp"

namespace scenebuild {
namespace fs = std::filesystem;
using nlohmann::json;

// An object that no node was mapped to is named by its path in the scene instead.
std::string LoadedScene::Origin(const engine::SceneObject& object) const {
    auto it = nodes.find(&object);
    return it == nodes.end() ? object.Path() : it->second->origin;
}

const json* LoadedScene::Entry(const engine::SceneObject& object) const {
    auto it = nodes.find(&object);
    return it == nodes.end() ? nullptr : &it->second->object;
}

namespace {

// The loader builds the objects in file order, so the scene's tree and the built nodes match
// one for one.
void MapNodes(const std::vector<engine::SceneObject*>& objects, const std::vector<Node>& nodes,
              LoadedScene& loaded) {
    // The map holds pointers into the node vectors, so these must outlive the LoadedScene and must
    // not grow or move while it is in use.
    const size_t n = std::min(objects.size(), nodes.size());
    for (size_t i = 0; i < n; ++i) {
        loaded.nodes[objects[i]] = &nodes[i];
        MapNodes(objects[i]->Children(), nodes[i].children, loaded);
    }
}

// The loader reports "file: objects[3].children[1].components[0].fields.goldCnt: problem";
// this finds the built object the path leads to and says where it came from. The scene's
// materials are the main file's list as written, so "materials[2].color" is the same place in
// the main file.
std::string ExplainLoadError(const std::string& error, const fs::path& file,
                             const std::vector<Node>& roots, const std::string& mainFile) {
    // For "objects[3].children[1].components[0].fields.goldCnt: problem" the loop walks to child 1
    // of root 3 and leaves "components[0].fields.goldCnt". The answer is that node's origin, then
    // the component's type with ".fields.goldCnt", then the problem.
    std::string rest = error;
    const std::string prefix = file.string() + ": ";
    if (rest.starts_with(prefix)) rest = rest.substr(prefix.size());
    if (rest.starts_with("materials")) return mainFile + ": " + rest;
    const size_t colon = rest.find(": ");
    if (colon == std::string::npos || !rest.starts_with("objects["))
        return "the scene file: " + rest;
    std::string where = rest.substr(0, colon);
    const std::string what = rest.substr(colon + 2);

    const std::vector<Node>* list = &roots;
    const Node* node = nullptr;
    std::string step = "objects[";
    while (where.starts_with(step)) {
        const size_t close = where.find(']');
        const size_t index = std::stoul(where.substr(step.size(), close - step.size()));
        // An index past the built nodes ends the walk; the message then names the deepest node
        // reached and keeps the rest of the path.
        if (index >= list->size()) break;
        node = &(*list)[index];
        list = &node->children;
        where = where.substr(close + 1);
        if (where.starts_with(".")) where = where.substr(1);
        // The first step is looked up among the roots, the later ones among children.
        step = "children[";
    }
    if (!node) return "the scene file: " + rest;
    // "components[1]" reads better with the component's type.
    if (where.starts_with("components[")) {
        const size_t close = where.find(']');
        // 11 is the length of "components[", so this is the number between the brackets.
        const size_t index = std::stoul(where.substr(11, close - 11));
        const json& components =
            node->object.contains("components") ? node->object["components"] : json::array();
        if (index < components.size() && components[index].contains("type")) {
            where = components[index]["type"].get<std::string>() + where.substr(close + 1);
        }
    }
    return node->origin + ": " + (where.empty() ? "" : where + ": ") + what;
}

bool WriteFile(const fs::path& file, const std::string& text, std::string& error) {
    // A failure to create the folder is not reported here: the file then cannot be opened, and the
    // check after closing catches it.
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffered text, so the check below also sees a write that fails at the
    // very end, such as on a full disk.
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The scene file being written: removed unless it is moved into place.
class ScratchFile {
  public:
    explicit ScratchFile(fs::path path) : path_(std::move(path)) {}
    ~ScratchFile() {
        std::error_code ec;
        if (!path_.empty()) fs::remove(path_, ec);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const fs::path& Path() const { return path_; }
    bool MoveTo(const fs::path& target, std::error_code& ec) {
        fs::rename(path_, target, ec);
        if (!ec) path_.clear();
        return !ec;
    }

  private:
    fs::path path_;
};

// Reads, expands, writes and checks the scene; true when the scene file is written (or, with
// no output file, would be). Problems in the sources are recorded; anything else throws.
bool Build(const BuildOptions& options, Problems& problems, BuildResult& result) {
    std::optional<SourceFiles> files;
    try {
        files.emplace(options.contentDir);
    } catch (const SourceError& e) {
        problems.Add(options.contentDir.string(), "", e.what());
        return false;
    }

    GameSource game;
    std::vector<Node> roots;
    if (ReadGameSource(*files, problems, options.mainFile, game)) {
        Expander expander(*files, problems, game);
        roots = expander.ExpandRoots();
    }
    result.filesRead = files->FilesRead();
    if (!problems.Empty()) return false;
    result.objectCount = CountNodes(roots);

    json doc = {{"objects", json::array()}};
    if (!game.materials.empty()) doc["materials"] = game.materials;
    if (!game.renderSettings.is_null()) doc["renderSettings"] = game.renderSettings;
    for (const Node& root : roots) doc["objects"].push_back(root.ToJson());
    ScratchFile scratch(options.outFile.empty()
                            ? fs::temp_directory_path() /
                                  ("scenebuild-" + std::to_string(::getpid()) + ".json")
                            : fs::path(options.outFile.string() + ".part"));
    std::string error;
    const std::string text = doc.dump();
    if (!WriteFile(scratch.Path(), text, error)) {
        problems.Add(scratch.Path().string(), "", error);
        return false;
    }

    {
        // A scene that is never made live: objects and components are made and their fields
        // read, but no moment runs.
        std::unique_ptr<engine::Engine> own;
        if (!engine::Engine::HasCurrent()) own = std::make_unique<engine::Engine>();
        RegisterAppTypes();
        engine::Scene scene("game");
        if (!engine::LoadSceneFile(scratch.Path(), scene, &error)) {
            problems.AddAt(
                ExplainLoadError(error, scratch.Path(), roots, files->Display(game.mainFile)), "");
        } else {
            LoadedScene view;
            view.scene = &scene;
            MapNodes(scene.Roots(), roots, view);
            CheckSceneRules(view, game, problems);
            CheckLayoutRules(view, game, problems, &result.report);
            if (!options.modelIndex.empty() || !options.pendingModels.empty())
                CheckMeshModels(view, {options.modelIndex, options.pendingModels}, problems);
        }
    }

    if (!problems.Empty()) return false;
    if (options.outFile.empty()) return true;
    // The binary form holds the document exactly as the engine parses the JSON text.
    const fs::path binaryFile = engine::binary_scene::BinaryPathFor(options.outFile);
    ScratchFile binaryScratch(fs::path(binaryFile.string() + ".part"));
    json parsed;
    engine::json_document::Problem problem;
    if (!engine::json_document::Parse(text, parsed, problem)) {
        problems.Add(options.outFile.string(), problem.where, problem.what);
        return false;
    }
    if (!WriteFile(binaryScratch.Path(), engine::binary_scene::Encode(parsed), error)) {
        problems.Add(binaryScratch.Path().string(), "", error);
        return false;
    }
    std::error_code ec;
    // The JSON goes into place first, so the binary is never older than it.
    if (!scratch.MoveTo(options.outFile, ec) || !binaryScratch.MoveTo(binaryFile, ec)) {
        problems.Add(options.outFile.string(), "", "cannot write it: " + ec.message());
        return false;
    }
    return true;
}

}  // namespace

BuildResult BuildGameScene(const BuildOptions& options) {
    BuildResult result;
    Problems problems;
    bool wrote = false;
    // Whatever stops the build is reported against the scene it was building.
    const std::string scene = (options.contentDir / options.mainFile).generic_string();
    try {
        wrote = Build(options, problems, result);
    } catch (const std::bad_alloc&) {
        problems.Add(scene, "", "the build ran out of memory");
    } catch (const std::exception& e) {
        problems.Add(scene, "", std::string("the build stopped: ") + e.what());
    }
    if (!problems.Empty() && !options.outFile.empty()) {
        std::error_code ec;
        fs::remove(options.outFile, ec);
        fs::remove(engine::binary_scene::BinaryPathFor(options.outFile), ec);
    }
    result.ok = problems.Empty() && wrote;
    result.problemCount = problems.Count();
    result.problems = problems.Texts();
    return result;
}

}  // namespace scenebuild
