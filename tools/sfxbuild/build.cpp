/*
 * Turns a folder of JSON sound descriptions into WAV files and a manifest that lists them.
 * BuildSounds renders each source in memory first, gathering the problems of all of them, and goes
 * on to the output only when there are none. Sources that pass are ordered by clip name, then
 * either just reported or written out, with the manifest last. The problem list is shared by all
 * the steps, and a step that returns false has already added its reason.
 */
#include "tools/sfxbuild/build.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/wav_file.hpp"
#include "engine/scene/json_document.hpp"
#include "tools/sfxbuild/sound_source.hpp"
#include "tools/sfxbuild/synth.hpp"

namespace sfxbuild {

namespace fs = std::filesystem;
namespace jd = engine::json_document;

namespace {

// A sound source is a few dozen lines of JSON.
constexpr jd::FileCap kSourceCap{256u << 10, "a sound source"};

// Holds a finished sound in memory, so that nothing is written until all sources have passed.
struct Rendered {
    BuiltSound sound;
    engine::PcmSound pcm;
};

std::vector<fs::path> SourceFiles(const fs::path& folder, std::vector<std::string>& problems) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        problems.push_back(folder.string() + ": is not a folder of sound sources");
        return files;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting fixes the order of the problems and which of
    // two files with the same clip is reported.
    std::sort(files.begin(), files.end());
    if (files.empty()) problems.push_back(folder.string() + ": holds no sound sources (*.json)");
    return files;
}

// Reads, checks and renders one source; on a problem adds it and returns false.
bool RenderSource(const fs::path& file, Rendered& out, std::vector<std::string>& problems) {
    nlohmann::json doc;
    jd::Problem problem;
    if (!jd::ReadFile(file, doc, problem, kSourceCap)) {
        problems.push_back(jd::Describe(file, problem));
        return false;
    }
    SoundSource source;
    try {
        source = ReadSoundSource(doc);
    } catch (const jd::DocumentError& error) {
        problems.push_back(jd::Describe(file, error.problem));
        return false;
    }
    const std::vector<std::int16_t> samples = Finish(Mix(source), source);
    int loudest = 0;
    // Widened to int because -32768 has no positive counterpart in 16 bits.
    for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    if (loudest == 0) {
        problems.push_back(jd::Describe(file, {"voices", "the mix is silent (every gain 0?)"}));
        return false;
    }
    out.pcm = engine::MonoPcm16(samples, source.sampleRate);
    out.sound.clip = source.clip;
    out.sound.file = source.clip + ".wav";
    out.sound.seconds = out.pcm.Seconds();
    // Peak is a fraction of the largest positive sample: 16384 gives about 0.5, and a lone -32768
    // lands just above 1.
    out.sound.peak = loudest / 32767.0;
    return true;
}

bool WriteFile(const fs::path& file, const std::string& bytes, std::vector<std::string>& problems) {
    std::error_code ec;
    // The error code is not looked at: without the folder the stream fails to open, and that is
    // reported below.
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        problems.push_back(file.string() + ": cannot be written");
        return false;
    }
    return true;
}

std::string Manifest(const std::vector<BuiltSound>& sounds) {
    nlohmann::json list = nlohmann::json::array();
    for (const BuiltSound& s : sounds) {
        // The list of key and value pairs becomes a JSON object. The peak is left out, so it
        // reaches the caller only through BuildResult.
        list.push_back({{"clip", s.clip}, {"file", s.file}, {"seconds", s.seconds}});
    }
    return nlohmann::json{{"sounds", list}}.dump(2) + "\n";
}

// Clears the folder first, so that a renamed or removed clip leaves no old file behind.
bool WriteAll(const fs::path& folder, const std::vector<Rendered>& rendered,
              std::vector<BuiltSound>& sounds, std::vector<std::string>& problems) {
    std::error_code ec;
    // Removes everything in the folder, not only earlier sounds, so the output folder must be used
    // for nothing else.
    fs::remove_all(folder, ec);
    for (const Rendered& r : rendered) {
        // The first failed write ends the build before the manifest; `sounds` then holds just the
        // clips written so far.
        if (!WriteFile(folder / r.sound.file, engine::EncodeWav(r.pcm), problems)) return false;
        sounds.push_back(r.sound);
    }
    // The name comes from SoundBank, so the manifest is called what the engine calls it.
    return WriteFile(folder / engine::SoundBank::ManifestIn("").filename(), Manifest(sounds),
                     problems);
}

}  // namespace

BuildResult BuildSounds(const BuildOptions& options) {
    BuildResult result;
    std::map<std::string, fs::path> clipFiles;
    std::vector<Rendered> rendered;
    for (const fs::path& file : SourceFiles(options.sources, result.problems)) {
        Rendered r;
        // A bad source is skipped rather than ending the loop, so one run reports the faults of
        // every file.
        if (!RenderSource(file, r, result.problems)) continue;
        // emplace leaves an existing entry alone, so the first file in path order keeps the clip
        // and the later one is reported, naming the first.
        auto [it, fresh] = clipFiles.emplace(r.sound.clip, file);
        if (!fresh) {
            result.problems.push_back(
                jd::Describe(file, {"clip", jd::Quote(r.sound.clip) + " is also the clip of " +
                                                it->second.filename().string()}));
            continue;
        }
        rendered.push_back(std::move(r));
    }
    // Must come before WriteAll, which empties the output folder: a faulty source thus leaves the
    // previous build in place.
    if (!result.problems.empty()) return result;
    std::sort(rendered.begin(), rendered.end(),
              [](const Rendered& a, const Rendered& b) { return a.sound.clip < b.sound.clip; });
    // With no output folder this is a check: the sounds are reported in the same order, and
    // nothing is written or removed.
    if (options.out.empty()) {
        for (const Rendered& r : rendered) result.sounds.push_back(r.sound);
    } else if (!WriteAll(options.out, rendered, result.sounds, result.problems)) {
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace sfxbuild
