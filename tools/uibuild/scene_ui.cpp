/*
 * Collects the sprite names and texts of a scene file, with the place of each for error messages.
 * ReadSceneUi parses the file and hands its top objects to ReadObject, which walks the tree depth
 * first, growing the path, and passes the components to ReadFields.
 */
#include "tools/uibuild/scene_ui.hpp"

#include <nlohmann/json.hpp>

#include "engine/scene/json_document.hpp"

namespace uibuild {
namespace {

using nlohmann::json;

// The match is on the end of the key and minds case: "sprite" and "hoverSprite" pass, "sprites"
// does not.
bool EndsWithSprite(const std::string& key) {
    return key.size() >= 6 && (key.ends_with("Sprite") || key.ends_with("sprite"));
}

void ReadFields(const json& component, const std::string& path, SceneUi& out) {
    const json* fields = engine::json_document::Member(component, "fields");
    if (!fields || !fields->is_object()) return;
    const json* type = engine::json_document::Member(component, "type");
    // Comparing the JSON value itself is simply false when the type is not a string, so no check
    // is needed first.
    const bool isText = type && *type == "Text";
    for (const auto& [key, value] : fields->items()) {
        const std::string where = path + ": " + key;
        if (isText && key == "text" && value.is_string()) out.texts.push_back({where, value});
        if (!EndsWithSprite(key)) continue;
        // An empty name is not recorded, so it cannot be reported as a sprite that the atlas
        // lacks.
        if (value.is_string() && !value.get<std::string>().empty())
            out.sprites.push_back({where, value});
        if (!value.is_array()) continue;
        for (size_t i = 0; i < value.size(); ++i)
            if (value[i].is_string())
                out.sprites.push_back({where + "[" + std::to_string(i) + "]", value[i]});
    }
}

void ReadObject(const json& object, const std::string& parent, SceneUi& out) {
    if (!object.is_object()) return;
    const json* name = engine::json_document::Member(object, "name");
    // A button under a canvas becomes "/Canvas/Next Button"; an object without a name shows as
    // "?".
    const std::string path =
        parent + "/" + (name && name->is_string() ? name->get<std::string>() : "?");
    if (const json* components = engine::json_document::Member(object, "components");
        components && components->is_array())
        for (const json& c : *components)
            if (c.is_object()) ReadFields(c, path, out);
    if (const json* children = engine::json_document::Member(object, "children");
        children && children->is_array())
        for (const json& child : *children) ReadObject(child, path, out);
}

}  // namespace

bool ReadSceneUi(const std::filesystem::path& sceneFile, SceneUi& out, std::string& error) {
    json root;
    engine::json_document::Problem problem;
    if (!engine::json_document::ReadFile(sceneFile, root, problem,
                                         engine::json_document::kSceneFileCap)) {
        error = engine::json_document::Describe(sceneFile, problem);
        return false;
    }
    const json* objects =
        root.is_object() ? engine::json_document::Member(root, "objects") : nullptr;
    if (!objects || !objects->is_array()) {
        error = sceneFile.string() + ": not a scene file (no \"objects\" list)";
        return false;
    }
    SceneUi ui;
    for (const json& object : *objects) ReadObject(object, "", ui);
    // The result replaces what the caller passed in, and a failed read leaves that untouched.
    out = std::move(ui);
    return true;
}

}  // namespace uibuild
