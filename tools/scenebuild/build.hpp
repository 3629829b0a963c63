#pragma once
// Builds the game scene file from its sources and checks it:
//   1. reads the main file and everything it names (source_files.hpp, expand.hpp);
//   2. writes the scene in the engine's scene-file notation;
//   3. loads it, with every engine and game type registered, into a scene that is never made
//      live (nothing runs), so unknown types, fields, operations and references fail here;
//   4. checks the game's content rules on the loaded objects (rules.hpp), and, given the
//      models' lists, that every mesh it draws has a model;
//   5. writes the scene's binary form beside it ("game.bscene" beside "game.json", see
//      engine/scene/binary_scene.hpp), which the game loads instead of the JSON.
// Every problem names the source file, the item in it and what is wrong. A build with any
// problem writes no scene file (and removes an old one and its binary form).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace scenebuild {

struct BuildOptions {
    std::filesystem::path contentDir;                          // the content folder
    std::filesystem::path mainFile = "source/game/game.json";  // inside contentDir
    std::filesystem::path outFile;                             // empty: check only
    // The built models' index.txt and the list of meshes still to be modelled; with both set
    // every mesh the scene draws must have a model or be on that list (rules.hpp).
    std::filesystem::path modelIndex;
    std::filesystem::path pendingModels;
};

struct BuildResult {
    bool ok = false;
    // Each "file: item: problem"; a problem found on many objects is listed for the first
    // few and then counted in one line.
    std::vector<std::string> problems;
    size_t problemCount = 0;  // all of them, listed or not
    size_t objectCount = 0;
    std::vector<std::filesystem::path> filesRead;
    std::vector<std::string> report;  // one line per layout: its food, gold and difficulty
};

BuildResult BuildGameScene(const BuildOptions& options);

}  // namespace scenebuild
