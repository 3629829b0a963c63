/*
 * Reads the sound manifest, loads the WAV file each entry names and keeps the samples by clip
 * name. LoadManifest checks the document and passes each entry to LoadEntry, which hands a good
 * sound to Add. Add is the one place that stores, so the map and the lengths in AudioClips are
 * filled together.
 */
#include "engine/audio/sound_bank.hpp"

#include <cmath>

#include "engine/audio/clip_lengths.hpp"
#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/json_document.hpp"

namespace engine {

namespace jd = json_document;

namespace {
// The manifest's length is written with millisecond precision; further off means the file
// is not the one the manifest was written for.
constexpr double kLengthTolerance = 0.001;
// A line a clip: a few hundred bytes for the game's sounds.
constexpr jd::FileCap kManifestCap{256u << 10, "a sound manifest"};
}  // namespace

std::filesystem::path SoundBank::ManifestIn(const std::filesystem::path& contentDir) {
    return contentDir / "sounds" / "sounds.json";
}

int SoundBank::LoadManifest(const std::filesystem::path& manifest) {
    nlohmann::json doc;
    jd::Problem problem;
    if (!jd::ReadFile(manifest, doc, problem, kManifestCap)) {
        Log::Error("sounds: " + jd::Describe(manifest, problem));
        return 0;
    }
    int loaded = 0;
    try {
        jd::ExpectObject(doc, "", "the sound manifest");
        jd::ExpectOnlyKeys(doc, "", {"sounds", "comment"}, "the sound manifest");
        const nlohmann::json* list = jd::Member(doc, "sounds");
        if (!list) jd::Fail("sounds", "is missing (the list of sounds)");
        jd::ExpectList(*list, "sounds", "the list of sounds");
        for (std::size_t i = 0; i < list->size(); ++i) {
            // A sound file that cannot be read costs only its own entry: LoadEntry returns false
            // and the loop goes on.
            if (LoadEntry(manifest, jd::IndexPath("sounds", i), (*list)[i])) ++loaded;
        }
    } catch (const jd::DocumentError& error) {
        // A malformed entry, by contrast, ends the loop: later entries are not read, while those
        // already added stay and are counted.
        Log::Error("sounds: " + jd::Describe(manifest, error.problem));
    }
    return loaded;
}

bool SoundBank::LoadEntry(const std::filesystem::path& manifest, const std::string& where,
                          const nlohmann::json& entry) {
    jd::ExpectObject(entry, where, "a sound");
    jd::ExpectOnlyKeys(entry, where, {"clip", "file", "seconds"}, "a sound");
    const nlohmann::json* clip = jd::Member(entry, "clip");
    const nlohmann::json* file = jd::Member(entry, "file");
    if (!clip) jd::Fail(where, "has no \"clip\" (the name sources play it by)");
    if (!file) jd::Fail(where, "has no \"file\" (the sound file, next to the manifest)");
    const std::string& name = jd::ExpectText(*clip, jd::KeyPath(where, "clip"), "a clip name");
    const std::string& relative = jd::ExpectText(*file, jd::KeyPath(where, "file"), "a file");

    PcmSound sound;
    std::string error;
    // The path is relative to the manifest's folder, so "Sfx/GetItem.wav" is looked for in the Sfx
    // folder beside sounds.json.
    if (!ReadWavFile(manifest.parent_path() / relative, sound, error)) {
        Log::Error("sounds: clip " + jd::Quote(name) + " is left out: " + error);
        return false;
    }
    if (const nlohmann::json* seconds = jd::Member(entry, "seconds")) {
        if (!seconds->is_number()) jd::Fail(jd::KeyPath(where, "seconds"), "is not a number");
        // With 0.12 in the manifest, a file of 0.1204 s passes and one of 0.125 s brings the
        // warning; the sound is added either way.
        if (std::fabs(seconds->get<double>() - sound.Seconds()) > kLengthTolerance) {
            Log::Warning("sounds: " + manifest.string() + ": " + where + ": says " +
                         seconds->dump() + " s but " + relative + " lasts " +
                         NumberText(sound.Seconds()) + " s; the file's length is used");
        }
    }
    Add(name, std::move(sound));
    return true;
}

void SoundBank::Add(std::string clip, PcmSound sound) {
    // Must come before the next line, which moves both the name and the sound away.
    engine_.GetService<AudioClips>().SetLength(clip, sound.Seconds());
    sounds_.insert_or_assign(std::move(clip), std::move(sound));
}

// Null when the clip is unknown. The pointer stays valid while other clips are added, since map
// nodes do not move; adding the same clip again overwrites the sound it points to.
const PcmSound* SoundBank::Find(std::string_view clip) const {
    auto it = sounds_.find(clip);
    return it == sounds_.end() ? nullptr : &it->second;
}

}  // namespace engine
