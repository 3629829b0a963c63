#pragma once
// What a built scene file asks of the interface atlases: the sprites it names and the texts it
// shows. Sprites are the "sprite" field of each Image and every text (or list of texts) in a
// field whose name ends in "Sprite" or "sprite" (a behaviour's pictures to switch between);
// texts are the "text" field of each Text.

#include <filesystem>
#include <string>
#include <vector>

namespace uibuild {

struct SceneMention {
    // The object's path in the scene and the field ("/Canvas/Next Button: sprite").
    std::string where;
    std::string value;
};

struct SceneUi {
    std::vector<SceneMention> sprites;
    std::vector<SceneMention> texts;
};

// False with `error` naming the file when it cannot be read as a scene.
bool ReadSceneUi(const std::filesystem::path& sceneFile, SceneUi& out, std::string& error);

}  // namespace uibuild
