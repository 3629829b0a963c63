#pragma once
// The sound build: every source in a folder (*.json, one clip each) becomes a 16-bit mono WAV
// file in the output folder at the clip's path ("Sfx/GetItem" -> Sfx/GetItem.wav), listed in
// the manifest sounds.json that SoundBank reads. Nothing is written while any source has a
// problem; each problem names the source file, the field and the value.

#include <filesystem>
#include <string>
#include <vector>

namespace sfxbuild {

struct BuildOptions {
    std::filesystem::path sources;  // content/source/sounds
    std::filesystem::path out;      // <build>/content/sounds; empty: only check the sources
};

struct BuiltSound {
    std::string clip;
    std::string file;  // relative to the output folder
    double seconds = 0;
    double peak = 0;  // of full scale, as written
};

struct BuildResult {
    bool ok = false;
    std::vector<std::string> problems;
    std::vector<BuiltSound> sounds;  // by clip name
};

BuildResult BuildSounds(const BuildOptions& options);

}  // namespace sfxbuild
