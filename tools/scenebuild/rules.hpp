#pragma once
// The game's content rules, checked on the loaded scene: what the behaviours expect of the
// scene's layout, and what the stages need so that every one of them can be played through.
// Each problem names the source of the object it is about.

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "tools/scenebuild/expand.hpp"
#include "tools/scenebuild/source_files.hpp"

namespace scenebuild {

struct LoadedScene {
    const engine::Scene* scene = nullptr;
    std::unordered_map<const engine::SceneObject*, const Node*> nodes;

    // The source an object came from, or its path when it has none.
    std::string Origin(const engine::SceneObject& object) const;
    // The object's entry as written into the scene file (without its children); null when
    // the object was not read from the file.
    const nlohmann::json* Entry(const engine::SceneObject& object) const;
};

// Structure: the managers, the player, templates, cameras, sound, statues, the HUD, the
// road actors' own layouts, and the materials that renderers and behaviours name, which the
// scene must declare (rules.cpp).
void CheckSceneRules(const LoadedScene& loaded, const GameSource& game, Problems& problems);

// The built models and the meshes still to be modelled, as lists of names (one a line; '#'
// starts a comment): the model build's index.txt and a list kept beside the model sources.
struct ModelLists {
    std::filesystem::path index;
    std::filesystem::path pending;
};

// Every mesh a renderer of the scene draws has a model, or is on the pending list; the list
// names only meshes the scene draws that have no model yet (model_rules.cpp). A mesh without
// a model would be drawn as the renderer's stand-in box.
void CheckMeshModels(const LoadedScene& loaded, const ModelLists& lists, Problems& problems);

// The stages: every layout's sections, food, obstacles, lanes, food men and timing before the
// end line (layout_rules.cpp). One line per layout with its figures goes to `report`.
void CheckLayoutRules(const LoadedScene& loaded, const GameSource& game, Problems& problems,
                      std::vector<std::string>* report = nullptr);

}  // namespace scenebuild
