#pragma once
// The content folder: `scenes.json` lists the scene files in build order (index 0 is the boot
// scene), and the folder itself is where resources are found by name.
//
//   {"scenes": ["scenes/boot.json", "scenes/game.json"]}

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Engine;

// Reads the scene list; on a problem returns false and says which file, field and value.
bool ReadSceneList(const std::filesystem::path& contentDir,
                   std::vector<std::filesystem::path>& scenes, std::string& error);

// Adds the content folder as a resource root and its scenes to the engine's scene list.
bool UseContent(Engine& engine, const std::filesystem::path& contentDir, std::string& error);

}  // namespace engine
