#pragma once
// A sound's readable source (one JSON file a clip in content/source/sounds/) and its checks.
//
//   {"clip": "Sfx/GetItem", "sampleRate": 22050, "seconds": 0.16, "peak": 0.8, "fade": 0.004,
//    "voices": [{"wave": "square", "notes": [988, 1319], "step": 0.06, "length": 0.09,
//                "sweep": 2, "gain": 0.6, "duty": 0.25,
//                "envelope": {"attack": 0.002, "decay": 0.05, "sustain": 0.5, "release": 0.03},
//                "filter": {"type": "lowpass", "cutoff": 6000, "cutoffEnd": 3000, "q": 0.7}}]}
//
// The sound is `seconds` long: its voices are mixed, faded in and out over `fade` seconds
// (no clicks), and scaled so that the loudest sample is `peak` of full scale (never clipped).
// A voice is one oscillator (sine, square, triangle, saw or noise) with an envelope, an
// optional pitch sweep (`sweep` semitones over its length) and an optional filter whose cutoff
// may sweep too. `notes` plays the voice once per frequency, each `step` seconds after the
// last (0: a chord); `start` may be a list of times, one copy of the voice at each (claps).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sfxbuild {

enum class Wave { Sine, Square, Triangle, Saw, Noise };
enum class FilterType { Lowpass, Highpass, Bandpass };

// Attack and decay from the note's start, release at its end; levels relative to the peak.
struct Envelope {
    double attack = 0.005;
    double decay = 0;
    double sustain = 1;
    double release = 0.02;
};

struct Filter {
    FilterType type = FilterType::Lowpass;
    double cutoff = 0;     // Hz at the note's start
    double cutoffEnd = 0;  // Hz at its end (the same when not sweeping)
    double q = 0.707;
};

// One note of one voice, with every copy and note spelled out.
struct Note {
    Wave wave = Wave::Sine;
    double start = 0;      // seconds into the sound
    double length = 0;     // seconds
    double frequency = 0;  // Hz at the start (noise: unused)
    double sweep = 0;      // semitones by the end
    double gain = 1;
    double duty = 0.5;       // square: the share of each period spent high
    std::uint32_t seed = 1;  // noise
    Envelope envelope;
    std::optional<Filter> filter;
};

struct SoundSource {
    std::string clip;  // "Sfx/GetItem": the name sources play, and the built file's path
    int sampleRate = 22050;
    double seconds = 0;
    double peak = 0.8;
    double fade = 0.004;
    std::vector<Note> notes;
};

// Limits a source is checked against.
inline constexpr double kMaxPeak = 0.95;
inline constexpr double kMaxSeconds = 10;
inline constexpr double kMaxFade = 0.05;

// Reads a parsed source. Throws engine::json_document::DocumentError naming the field and the
// value that is wrong.
SoundSource ReadSoundSource(const nlohmann::json& doc);

// "Sfx/GetItem" is a clip name: parts of letters, digits, '_' and '-' joined by '/'.
bool IsClipName(const std::string& clip);

}  // namespace sfxbuild
