#pragma once
// The sounds of the content, by clip name, as the audio output plays them. They come from the
// manifest the sound tool writes (content/sounds/sounds.json):
//
//   {"sounds": [{"clip": "Sfx/GetItem", "file": "Sfx/GetItem.wav", "seconds": 0.12}, ...]}
//
// Each sound's length, taken from its file, also goes to AudioClips, so that sources know when
// a clip has ended whether or not anything is heard.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/wav_file.hpp"
#include "engine/core/engine.hpp"

namespace engine {

class SoundBank : public Service {
  public:
    explicit SoundBank(Engine& engine) : engine_(engine) {}

    // The manifest's file name inside a built content folder.
    static std::filesystem::path ManifestIn(const std::filesystem::path& contentDir);

    // Loads every sound the manifest lists (files relative to the manifest). A manifest that
    // cannot be read, or a sound that cannot be loaded, is an error in the log naming the file
    // and the problem; the sounds that did load are kept. Returns the number loaded.
    int LoadManifest(const std::filesystem::path& manifest);
    // Adds or replaces one sound and records its length in AudioClips.
    void Add(std::string clip, PcmSound sound);
    const PcmSound* Find(std::string_view clip) const;
    std::size_t Count() const { return sounds_.size(); }

  private:
    bool LoadEntry(const std::filesystem::path& manifest, const std::string& where,
                   const nlohmann::json& entry);

    Engine& engine_;
    std::map<std::string, PcmSound, std::less<>> sounds_;
};

}  // namespace engine
