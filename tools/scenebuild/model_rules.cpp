/*
 * Compares the meshes a scene draws with two lists of names, those that have a model and those
 * still waiting for one. Both lists are read first, then the renderers are walked to report meshes
 * on neither list and to collect what is drawn. That collection then serves to find pending names
 * that are out of date.
 */
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/settings/file_io.hpp"
#include "tools/scenebuild/rules.hpp"

namespace scenebuild {

namespace {

// The names of a list file, one a line; blank lines and lines from '#' on are left out.
// False, with the problem recorded, when the file cannot be read.
bool ReadNames(const std::filesystem::path& file, std::set<std::string>& names,
               Problems& problems) {
    constexpr size_t kMaxListBytes = 1u << 20;
    std::string text;
    if (const std::error_code failed = engine::ReadWholeFile(file, kMaxListBytes, text)) {
        problems.Add(file.generic_string(), "", "cannot be read (" + failed.message() + ")");
        return false;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A '#' cuts the line anywhere, not just at its start: "crate # old" gives "crate" after
        // trimming. Without one, find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos)
            names.insert(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
        // After a last line without '\n', end is text.size(), so start passes the size and the
        // loop ends.
        start = end + 1;
    }
    return true;
}

}  // namespace

void CheckMeshModels(const LoadedScene& loaded, const ModelLists& lists, Problems& problems) {
    std::set<std::string> built, pending;
    if (!ReadNames(lists.index, built, problems) || !ReadNames(lists.pending, pending, problems))
        return;
    std::vector<engine::MeshRenderer*> renderers;
    loaded.scene->FindComponents(renderers);
    std::set<std::string> drawn;
    for (const engine::MeshRenderer* renderer : renderers) {
        const std::string& mesh = renderer->mesh;
        // Recorded before the skip below, since the pending check also needs the meshes that are
        // on a list.
        drawn.insert(mesh);
        if (built.contains(mesh) || pending.contains(mesh)) continue;
        const engine::SceneObject& o = renderer->Object();
        problems.AddAt(loaded.Origin(o),
                       "MeshRenderer draws mesh \"" + mesh +
                           "\", which has no model in content/source/models (it would be drawn "
                           "as a stand-in box) [" +
                           o.Path() + "]");
    }
    // The pending list names exactly the meshes still to be modelled.
    const std::string list = lists.pending.generic_string();
    for (const std::string& name : pending) {
        // A model that exists is tested first, so an outdated name gets one report even when it is
        // undrawn too.
        if (built.contains(name)) {
            problems.Add(list, name, "has a model now: take it off the list of pending models");
        } else if (!drawn.contains(name)) {
            problems.Add(list, name,
                         "is a mesh no renderer of the scene draws: take it off the list");
        }
    }
}

}  // namespace scenebuild
