/*
 * Turns one parsed JSON source into a SoundSource, checking fields as they are read; the first
 * wrong one ends the reading through jd::Fail, so a partly read sound does not reach the caller.
 * ReadSoundSource takes the sound-wide fields first, because the voices are checked against the
 * sample rate and the length. ReadVoice then writes each voice out as plain notes appended to
 * sound.notes, one per start time and frequency. The number of notes already there goes into each
 * new note's seed, so the order of the voices matters.
 */
#include "tools/sfxbuild/sound_source.hpp"

#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/input/number_text.hpp"
#include "engine/scene/json_document.hpp"

namespace sfxbuild {

namespace jd = engine::json_document;
using nlohmann::json;

namespace {

// Also keeps a filter's cutoff above zero, since the synth divides by it to work out the cutoff's
// sweep.
constexpr double kMinHz = 20;
// About 220 samples at 22050 Hz, so no note or sound rounds down to no samples, and the synth can
// divide by a note's length.
constexpr double kMinSeconds = 0.01;
// A cutoff this close to the Nyquist frequency makes the filter unstable.
constexpr double kMaxCutoffShare = 0.45;

std::string Show(const json& value) {
    return value.dump();
}

std::string Num(double value) {
    return engine::NumberText(value);
}

// `value` as a number within [min, max].
double NumberAt(const json& value, const std::string& path, double min, double max) {
    if (!value.is_number()) jd::Fail(path, Show(value) + " is not a number");
    const double v = value.get<double>();
    // Written as a negated test so that a NaN, which fails both comparisons, is refused too.
    if (!(v >= min && v <= max)) {
        jd::Fail(path, Show(value) + " is outside " + Num(min) + " to " + Num(max));
    }
    return v;
}

// The number at `key`, within [min, max]; `fallback` when absent (required when none).
double Number(const json& object, std::string_view key, const std::string& where, double min,
              double max, std::optional<double> fallback = std::nullopt) {
    const json* value = jd::Member(object, key);
    if (value) return NumberAt(*value, jd::KeyPath(where, key), min, max);
    if (!fallback) jd::Fail(jd::KeyPath(where, key), "is missing");
    // The fallback is returned without a range check, so a caller has to pass one that is already
    // in range.
    return *fallback;
}

// Looks the text at `key` up in `choices` and returns the value paired with it. The names passed
// on the way are gathered for the error, so a type of 3 reports "3 is not one of lowpass,
// highpass, bandpass"; a value that is not text matches nothing and ends there as well.
template <class E>
E Choice(const json& object, std::string_view key, const std::string& where,
         std::initializer_list<std::pair<std::string_view, E>> choices,
         std::optional<E> fallback = std::nullopt) {
    const std::string path = jd::KeyPath(where, key);
    const json* value = jd::Member(object, key);
    if (!value) {
        if (fallback) return *fallback;
        jd::Fail(path, "is missing");
    }
    std::string names;
    for (const auto& [name, e] : choices) {
        if (value->is_string() && value->get<std::string>() == name) return e;
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    jd::Fail(path, Show(*value) + " is not one of " + names);
}

Envelope ReadEnvelope(const json& object, const std::string& where, double length) {
    jd::ExpectObject(object, where, "an envelope");
    jd::ExpectOnlyKeys(object, where, {"attack", "decay", "sustain", "release", "comment"},
                       "an envelope");
    Envelope e;
    e.attack = Number(object, "attack", where, 0, kMaxSeconds, e.attack);
    e.decay = Number(object, "decay", where, 0, kMaxSeconds, e.decay);
    e.sustain = Number(object, "sustain", where, 0, 1, e.sustain);
    e.release = Number(object, "release", where, 0, kMaxSeconds, e.release);
    // The stages may each be in range and still not fit together. The small allowance is for
    // rounding: 0.1 + 0.2 comes out slightly above 0.3 in doubles, and would otherwise be refused
    // for a 0.3 s note.
    if (e.attack + e.decay + e.release > length + 1e-9) {
        jd::Fail(where, "attack + decay + release is " + Num(e.attack + e.decay + e.release) +
                            " s, longer than the note's " + Num(length) + " s");
    }
    return e;
}

Filter ReadFilter(const json& object, const std::string& where, int sampleRate) {
    jd::ExpectObject(object, where, "a filter");
    jd::ExpectOnlyKeys(object, where, {"type", "cutoff", "cutoffEnd", "q", "comment"}, "a filter");
    // 9922.5 Hz at a sample rate of 22050, 19845 Hz at 44100.
    const double maxCutoff = kMaxCutoffShare * sampleRate;
    Filter f;
    f.type = Choice<FilterType>(object, "type", where,
                                {{"lowpass", FilterType::Lowpass},
                                 {"highpass", FilterType::Highpass},
                                 {"bandpass", FilterType::Bandpass}});
    f.cutoff = Number(object, "cutoff", where, kMinHz, maxCutoff);
    // Falls back to the cutoff just read, so that one has to come first. Equal ends give a ratio
    // of 1 in the synth, which holds the cutoff still.
    f.cutoffEnd = Number(object, "cutoffEnd", where, kMinHz, maxCutoff, f.cutoff);
    // The synth divides by q, so the lower bound must stay above zero.
    f.q = Number(object, "q", where, 0.1, 20, f.q);
    return f;
}

// The list at `key` (or the single number there) as numbers within [min, max].
std::vector<double> Numbers(const json& object, std::string_view key, const std::string& where,
                            double min, double max) {
    const json* value = jd::Member(object, key);
    // A missing key goes this way too: Number has no fallback here and reports it as missing.
    if (!value || !value->is_array()) return {Number(object, key, where, min, max)};
    const std::string path = jd::KeyPath(where, key);
    // An empty list would otherwise make a voice that adds no notes and goes unnoticed.
    if (value->empty()) jd::Fail(path, "is an empty list");
    std::vector<double> out;
    for (std::size_t i = 0; i < value->size(); ++i) {
        out.push_back(NumberAt((*value)[i], jd::IndexPath(path, i), min, max));
    }
    return out;
}

// Fails unless the voice's pitch stays within what the sample rate can carry.
void CheckPitch(const Note& n, const std::string& where, int sampleRate) {
    const double nyquist = sampleRate / 2.0;
    // Twelve semitones double the frequency: 1000 Hz with a sweep of 48 ends at 16000 Hz, too high
    // for a sample rate of 22050, whose limit is 11025.
    const double end = n.frequency * std::exp2(n.sweep / 12);
    // Checking the end is enough: the start was checked when the frequency was read, and the pitch
    // moves in one direction between them. Noise is left out because its frequency stays 0.
    if (n.wave != Wave::Noise && (end < kMinHz || end > nyquist)) {
        jd::Fail(jd::KeyPath(where, "sweep"),
                 Num(n.sweep) + " semitones takes " + Num(n.frequency) + " Hz to " + Num(end) +
                     " Hz, outside " + Num(kMinHz) + " to " + Num(nyquist));
    }
}

// Reads what all copies of the voice share into `base`, then appends a copy for each pair of start
// and frequency: two starts and three notes give six. The sound's sampleRate and seconds must be
// set before the call.
void ReadVoice(const json& voice, const std::string& where, SoundSource& sound) {
    jd::ExpectObject(voice, where, "a voice");
    jd::ExpectOnlyKeys(voice, where,
                       {"wave", "start", "length", "frequency", "notes", "step", "sweep", "gain",
                        "duty", "seed", "envelope", "filter", "comment"},
                       "a voice");
    const double nyquist = sound.sampleRate / 2.0;
    Note base;
    base.wave = Choice<Wave>(voice, "wave", where,
                             {{"sine", Wave::Sine},
                              {"square", Wave::Square},
                              {"triangle", Wave::Triangle},
                              {"saw", Wave::Saw},
                              {"noise", Wave::Noise}});
    const std::vector<double> starts = jd::Member(voice, "start")
                                           ? Numbers(voice, "start", where, 0, sound.seconds)
                                           : std::vector<double>{0.0};
    // One placeholder entry, so that a noise voice still goes through the inner loop below once
    // for each start.
    std::vector<double> frequencies{0.0};
    const bool hasNotes = jd::Member(voice, "notes") != nullptr;
    if (hasNotes && jd::Member(voice, "frequency")) {
        jd::Fail(where, "has both \"frequency\" and \"notes\"; give one");
    }
    if (base.wave == Wave::Noise) {
        if (hasNotes || jd::Member(voice, "frequency")) {
            jd::Fail(where, "is noise, which has no \"frequency\" or \"notes\"");
        }
    } else {
        frequencies = Numbers(voice, hasNotes ? "notes" : "frequency", where, kMinHz, nyquist);
    }
    const double step = Number(voice, "step", where, 0, sound.seconds, 0);
    // Tests for the key and not the value, so even a step of 0 is refused without notes.
    if (!hasNotes && jd::Member(voice, "step"))
        jd::Fail(jd::KeyPath(where, "step"), "needs \"notes\"");
    base.length = Number(voice, "length", where, kMinSeconds, sound.seconds);
    base.sweep = Number(voice, "sweep", where, -48, 48, 0);
    base.gain = Number(voice, "gain", where, 0, 4, 1);
    base.duty = Number(voice, "duty", where, 0.05, 0.95, 0.5);
    // The range matches what 32 bits hold without zero, so the cast cannot overflow; a fraction is
    // cut off.
    base.seed = static_cast<std::uint32_t>(
        Number(voice, "seed", where, 1, 4294967295.0, static_cast<double>(sound.notes.size() + 1)));
    if (const json* e = jd::Member(voice, "envelope")) {
        base.envelope = ReadEnvelope(*e, jd::KeyPath(where, "envelope"), base.length);
    } else {
        // An empty object takes the defaults through the same length check. They add up to 0.025
        // s, so a 0.02 s note without an envelope is refused and has to give a shorter one.
        base.envelope = ReadEnvelope(json::object(), jd::KeyPath(where, "envelope"), base.length);
    }
    if (const json* f = jd::Member(voice, "filter")) {
        base.filter = ReadFilter(*f, jd::KeyPath(where, "filter"), sound.sampleRate);
    }
    for (double start : starts) {
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            Note n = base;
            // With notes 988 and 1319, a step of 0.06 and a start of 0, the second note starts at
            // 0.06 s; with a length of 0.09 it ends at 0.15 s.
            n.start = start + step * static_cast<double>(i);
            n.frequency = frequencies[i];
            // Counts the notes of earlier voices too, so that copies of a noise voice differ.
            // After three notes, a voice with seed 5 and two starts gets 8 and 9. Adding a note to
            // an earlier voice therefore changes the noise of later ones. The sum may wrap to 0,
            // which the synth's Noise replaces with 1.
            n.seed = base.seed + static_cast<std::uint32_t>(sound.notes.size());
            const double end = n.start + n.length;
            if (end > sound.seconds + 1e-9) {
                jd::Fail(where, "a note starting at " + Num(n.start) + " s ends at " + Num(end) +
                                    " s, after the sound's " + Num(sound.seconds) + " s");
            }
            CheckPitch(n, where, sound.sampleRate);
            sound.notes.push_back(n);
        }
    }
}

}  // namespace

bool IsClipName(const std::string& clip) {
    if (clip.empty() || clip.front() == '/' || clip.back() == '/') return false;
    // Starts as if after a slash; from then on a slash is taken only after a word character, so
    // "Sfx//GetItem" is refused.
    char previous = '/';
    for (char c : clip) {
        // The cast is needed because isalnum is undefined for negative values, which bytes above
        // 127 have where char is signed. A dot is no word character, so a name can hold neither an
        // extension nor a ".." part.
        const bool word = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        if (!word && !(c == '/' && previous != '/')) return false;
        previous = c;
    }
    return true;
}

SoundSource ReadSoundSource(const json& doc) {
    jd::ExpectObject(doc, "", "a sound source");
    jd::ExpectOnlyKeys(doc, "",
                       {"clip", "sampleRate", "seconds", "peak", "fade", "voices", "comment"},
                       "a sound source");
    SoundSource sound;
    const json* clip = jd::Member(doc, "clip");
    if (!clip) jd::Fail("clip", "is missing (the name sources play the sound by)");
    sound.clip = jd::ExpectText(*clip, "clip", "a clip name");
    if (!IsClipName(sound.clip)) {
        jd::Fail("clip", jd::Quote(sound.clip) +
                             " is not a clip name (parts of letters, digits, _ and - joined by /)");
    }
    // Read with a wide range so that the check below can name the two accepted rates. That check
    // comes before the cast to int, so 22050.5 is refused and not cut down to 22050.
    const double rate = Number(doc, "sampleRate", "", 0, 1e6, 22050);
    if (rate != 22050 && rate != 44100) {
        jd::Fail("sampleRate", Num(rate) + " is not 22050 or 44100");
    }
    sound.sampleRate = static_cast<int>(rate);
    sound.seconds = Number(doc, "seconds", "", kMinSeconds, kMaxSeconds);
    sound.peak = Number(doc, "peak", "", 0.1, kMaxPeak, sound.peak);
    sound.fade = Number(doc, "fade", "", 0, kMaxFade, sound.fade);
    // Both fades must fit without overlapping: the longest, 0.05 s, needs a sound of at least 0.1
    // s.
    if (2 * sound.fade > sound.seconds) {
        jd::Fail("fade", Num(sound.fade) + " s at each end is more than the sound lasts");
    }
    const json* voices = jd::Member(doc, "voices");
    if (!voices) jd::Fail("voices", "is missing (the list of voices to mix)");
    jd::ExpectList(*voices, "voices", "the list of voices");
    if (voices->empty()) jd::Fail("voices", "is empty: a sound needs at least one voice");
    // ReadVoice appends to `sound`, so each voice sees the notes of those before it.
    for (std::size_t i = 0; i < voices->size(); ++i) {
        ReadVoice((*voices)[i], jd::IndexPath("voices", i), sound);
    }
    return sound;
}

}  // namespace sfxbuild
