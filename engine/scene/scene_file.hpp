#pragma once
// Scene files and object templates: a readable JSON format for object trees.
//
// A scene file lists the materials it declares and the root objects of a scene, in order:
//
//   {
//     "materials": [
//       {"name": "Road", "color": "#5a5a64", "texture": "Road/Asphalt", "tiling": [1, 8]},
//       {"name": "Ant", "color": [40, 30, 30, 255], "colors": {"_EmissionColor": "#000000"}}
//     ],
//     "objects": [
//       {
//         "name": "Player", "id": "player", "tag": "Player", "layer": 8,
//         "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//         "components": [
//           {
//             "type": "PlayerController",
//             "fields": {
//               "moveSpeed": 4.5,
//               "model": "./Model",
//               "stage": "/Managers/Stage",
//               "goldSet": ["../Gold/Coin1", "#coin2"],
//               "skin": "PlayerSkin"
//             },
//             "bindings": [
//               {"signal": "onDeath", "target": "/Managers/Stage", "component": "EventManager",
//                "operation": "GameOver"},
//               {"signal": "onDeath", "target": "/Managers/Stage", "component": "EventManager",
//                "operation": "ShowPanel", "arg": {"object": "/UI/Lost", "component": "Panel"}}
//             ]
//           }
//         ],
//         "children": [{"name": "Model"}]
//       },
//       {"name": "Managers", "children": [
//         {"name": "Stage", "active": true,
//          "components": [{"type": "EventManager", "enabled": false}]}
//       ]}
//     ]
//   }
//
// Materials (optional): each entry declares a shared material of the MaterialLibrary, which
// renderers and behaviours name in plain text fields. "name" is required, not empty and
// declared once per file; "color" is the main colour ("_Color") and "colors" holds further
// named colours, both in the colour notation of fields ([r, g, b, a] or [r, g, b] with channels
// 0 to 255, or "#rrggbb" / "#rrggbbaa"); "texture" is a texture's resource name, "tiling" and
// "offset" its placement as [x, y]. Values left out are a new Material's: white, no further
// colours, no texture, tiling [1, 1], offset [0, 0]. The library's material of that name gets
// exactly the declared values (one that exists already keeps its identity, so references to
// it stay good, but not its old values). The materials are read before the objects and put
// into the library once the whole file has been read, before any object comes to life, so
// every moment finds them and a file with a problem changes no material. Template files
// declare no materials: the scene that uses a template declares what it draws with.
//
// Objects: "name" is required (no "/", not "." or ".."); "id" names the object for "#id"
// references and is unique within the file; "tag" defaults to "Untagged", "layer" (0 to 31) to
// 0, "active" to true; the transform is local to the parent, rotation in Euler degrees, each
// entry optional (zero position, no rotation, unit scale). Children keep their file order.
//
// Components: "type" is the name the type was registered under (RegisterComponent), "enabled"
// defaults to true. "fields" holds values in the registry's field schema; each registered
// field type reads its own notation (FieldCodec): numbers, true/false, texts, [x, y, z]
// vectors, colours as [r, g, b, a] or "#rrggbb", lists. Fields left out keep the value the
// component's constructor gave them.
//
// References: an object reference is a text, resolved in the scene being loaded:
//   "/Player/Model"   absolute path from the scene root
//   "./Model", "../Gold", ".", ".."   relative to the object holding the component
//   "#player"         the object with that "id" in the same file
// A component field of type Ref<T> is written as an object reference and gets that object's
// first component of type T. null clears a reference. References may point forwards: field
// values are read once the whole tree exists. Resources (textures, data assets) are referred
// to by name in plain text fields and looked up by the component through Resources.
//
// Bindings attach a registered operation of a component (the target) to one of the
// component's registered signals. "target" is an object reference, "component" the target's
// registered type, "operation" one of its registered operations. "arg" is present exactly
// when the operation takes an argument, and must fit it: true/false, a whole number, a
// number, a text, an object reference (or null), or a component reference
// {"object": "/UI/Lost", "component": "Panel"} ("component" may be left out for the first
// component of the type the operation takes). Bindings are attached in file order, before any
// moment runs, so they run before listeners added in code.
//
// A template file holds one object subtree under "template" (same notation as an object):
//   {"template": {"name": "Coin", "active": false, "components": [...], "children": [...]}}
//
// Loading builds into the given scene; a scene that is not live gets no moments (the engine
// runs all creation moments, then all enabled moments, when it makes the scene live). Loading
// into a live scene brings the roots to life one after another once the whole file is read,
// so every moment sees its fields, references and bindings in place. A file with any problem
// loads nothing: the loader logs one error naming the file, the JSON path and the problem,
// e.g. "level.json: objects[2].children[0].components[1].fields.moveSpeed: expected a
// number, got string \"fast\"", and leaves the scene and the material library as they were.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"

namespace engine {

// Adds the objects of a scene file to `into`. Returns false, with one error logged (and
// copied to `error` when given), if the file has any problem; `into` is then left unchanged.
// A file named "*.bscene" is read as a binary scene (see binary_scene.hpp), which loads to
// exactly the scene its JSON would; a broken one (truncated, another version, damaged) is a
// problem of the file like any other.
bool LoadSceneFile(const std::filesystem::path& file, Scene& into, std::string* error = nullptr);

// Loads "name.json" from its binary form "name.bscene" when that lies beside it and is not
// older (the content build writes both for a built scene); otherwise from the JSON itself.
bool LoadScenePreferringBinary(const std::filesystem::path& file, Scene& into,
                               std::string* error = nullptr);

// A builder for Engine::AddScene that loads the file each time the scene is built, from its
// binary form when there is one (LoadScenePreferringBinary).
SceneBuilder MakeFileSceneBuilder(std::filesystem::path file);

// Adds each file to the engine's scene list under its file stem ("levels/Stage1.json" is
// "Stage1"); the first file is the boot scene (index 0) when the list was empty.
void AddSceneFiles(Engine& engine, const std::vector<std::filesystem::path>& files);

// Adds the object subtree of a template file as a new root of `into` and returns it; null,
// with one error logged, if the file has any problem.
SceneObject* LoadTemplateFile(const std::filesystem::path& file, Scene& into,
                              std::string* error = nullptr);

}  // namespace engine
