/*
 * Maps each playing AudioSource to one voice, which holds an OpenAL source. OnSourcePlay creates
 * or restarts the voice, Sync updates or releases it at the end of each frame, and
 * OnApplicationFocus pauses and resumes. Clip buffers are uploaded at first use and shared between
 * voices, while released OpenAL sources go to a spare list for the next voice. Without an open
 * device the callbacks touch no OpenAL state.
 */
#include "engine/audio/openal_output.hpp"

#include <algorithm>
#include <cmath>

#include <AL/al.h>

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {

ALenum FormatOf(const PcmSound& sound) {
    if (sound.channels == 2)
        return sound.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    return sound.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

ALint StateOf(unsigned alSource) {
    // If the query fails, the state reads as stopped and Sync lets the voice go.
    ALint state = AL_STOPPED;
    alGetSourcei(alSource, AL_SOURCE_STATE, &state);
    return state;
}

float GainOf(const AudioSource& source) {
    // Clamping would pass NaN through, so non-finite volumes become silence here; a volume of 1.5
    // is played at 1.
    if (source.mute || !std::isfinite(source.volume)) return 0;
    return std::clamp(source.volume, 0.0f, 1.0f);
}

}  // namespace

OpenAlOutput::OpenAlOutput(const SoundBank& bank, OpenAlDevice device, std::string_view whyNoDevice)
    : device_(std::move(device)), bank_(bank) {
    if (!device_.IsOpen()) {
        Log::Warning("audio: no sound output (" +
                     std::string(whyNoDevice.empty() ? "no device" : whyNoDevice) +
                     "); the game plays silently");
    }
}

OpenAlOutput::~OpenAlOutput() {
    if (!device_.IsOpen()) return;
    // Sources are deleted before buffers, because OpenAL refuses to delete a buffer still attached
    // to a source.
    for (const Voice& v : voices_) {
        alSourceStop(v.alSource);
        alDeleteSources(1, &v.alSource);
    }
    for (unsigned s : spareAlSources_) alDeleteSources(1, &s);
    for (const auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
}

OpenAlOutput::Voice* OpenAlOutput::FindVoice(const AudioSource& source) {
    for (Voice& v : voices_) {
        if (v.source.Get() == &source) return &v;
    }
    return nullptr;
}

// A source has at most one voice, so playing it again restarts that voice instead of layering a
// second one.
void OpenAlOutput::OnSourcePlay(AudioSource& source) {
    if (!device_.IsOpen()) return;
    Voice* voice = FindVoice(source);
    if (!voice) {
        Voice fresh;
        if (!NewAlSource(fresh.alSource, source)) return;
        fresh.source = &source;
        voices_.push_back(std::move(fresh));
        voice = &voices_.back();
    }
    // OpenAL rejects a change of buffer on a playing or paused source, so it is stopped before
    // Bind.
    alSourceStop(voice->alSource);
    if (!Bind(*voice, source)) {
        Release(static_cast<std::size_t>(voice - voices_.data()));
        return;
    }
    // Volume and loop are set before playback starts, so the first samples already have them.
    Apply(*voice, source);
    // Rewinding puts the voice in AL_INITIAL. Left in AL_STOPPED, a voice waiting for focus would
    // be released by the next Sync and never resumed.
    alSourceRewind(voice->alSource);
    // Out of focus the voice waits, rewound, until focus comes back.
    if (focused_) alSourcePlay(voice->alSource);
}

bool OpenAlOutput::NewAlSource(unsigned& out, const AudioSource& source) {
    if (!spareAlSources_.empty()) {
        out = spareAlSources_.back();
        spareAlSources_.pop_back();
        return true;
    }
    // Clears any earlier error, so the check below reports only on alGenSources.
    alGetError();
    ALuint made = 0;
    alGenSources(1, &made);
    if (alGetError() != AL_NO_ERROR) {
        if (!warnedNoSources_) {
            Log::Warning("audio: OpenAL has no more sources; \"" + source.clip + "\" on " +
                         source.Object().Path() + " and further sounds past " +
                         std::to_string(voices_.size()) + " at once are not heard");
            warnedNoSources_ = true;
        }
        return false;
    }
    // Every sound is heard as it is, from where the listener stands.
    alSourcei(made, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(made, AL_POSITION, 0, 0, 0);
    out = made;
    return true;
}

bool OpenAlOutput::Bind(Voice& voice, const AudioSource& source) {
    // Playing the same clip again keeps the buffer already attached.
    if (voice.clip == source.clip) return true;
    const unsigned buffer = BufferFor(source.clip);
    if (buffer == 0) return false;
    alSourcei(voice.alSource, AL_BUFFER, static_cast<ALint>(buffer));
    voice.clip = source.clip;
    return true;
}

// Returns 0, which is OpenAL's name for no buffer, when the bank lacks the clip. That miss is
// remembered only to limit the warning: the bank is asked again next time, so a clip added later
// is found.
unsigned OpenAlOutput::BufferFor(const std::string& clip) {
    if (auto it = buffers_.find(clip); it != buffers_.end()) return it->second;
    const PcmSound* sound = bank_.Find(clip);
    if (!sound) {
        if (missingClips_.insert(clip).second) {
            Log::Warning("audio: clip \"" + clip + "\" is not among the loaded sounds; its " +
                         "sources are not heard");
        }
        return 0;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(*sound), sound->bytes.data(),
                 static_cast<ALsizei>(sound->bytes.size()), sound->sampleRate);
    buffers_.emplace(clip, buffer);
    return buffer;
}

void OpenAlOutput::Apply(const Voice& voice, const AudioSource& source) const {
    alSourcef(voice.alSource, AL_GAIN, GainOf(source));
    alSourcei(voice.alSource, AL_LOOPING, source.loop ? AL_TRUE : AL_FALSE);
}

// Erasing shifts the later voices down, so pointers and indices to them, and to this one, are no
// longer valid afterwards.
void OpenAlOutput::Release(std::size_t index) {
    Voice& v = voices_[index];
    alSourceStop(v.alSource);
    // Detaches the buffer, so a spare source holds on to no clip.
    alSourcei(v.alSource, AL_BUFFER, 0);
    spareAlSources_.push_back(v.alSource);
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
}

void OpenAlOutput::Sync() {
    // Runs backwards because Release erases: with three voices, releasing index 1 moves the last
    // one to 1, which has already been visited, and the loop goes on at 0.
    for (std::size_t i = voices_.size(); i-- > 0;) {
        const Voice& v = voices_[i];
        const AudioSource* source = v.source.Get();
        // A voice that ran out by itself (a clip whose length the source does not know) is
        // done too; paused and waiting voices are not stopped.
        if (!source || !source->IsPlaying() || StateOf(v.alSource) == AL_STOPPED) {
            Release(i);
            continue;
        }
        Apply(v, *source);
    }
}

void OpenAlOutput::OnPhase(Phase phase) {
    if (phase == Phase::EndOfFrame && device_.IsOpen()) Sync();
}

void OpenAlOutput::OnApplicationFocus(bool focused) {
    // The flag is recorded even without a device; a repeated notice changes nothing.
    if (focused == focused_ || !device_.IsOpen()) {
        focused_ = focused;
        return;
    }
    focused_ = focused;
    if (!focused) {
        for (const Voice& v : voices_) {
            if (StateOf(v.alSource) == AL_PLAYING) alSourcePause(v.alSource);
        }
        return;
    }
    for (std::size_t i = voices_.size(); i-- > 0;) {
        const Voice& v = voices_[i];
        const AudioSource* source = v.source.Get();
        // The unscaled clock may have passed a clip's end while its voice was paused; such a voice
        // is released, not resumed.
        if (!source || !source->IsPlaying()) {
            Release(i);
            continue;
        }
        const ALint state = StateOf(v.alSource);
        // Paused voices continue where they were, and those played without focus start from the
        // beginning.
        if (state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(v.alSource);
    }
}

OpenAlOutput& InstallAudioOutput(Engine& engine, const std::filesystem::path& contentDir) {
    SoundBank& bank = engine.GetService<SoundBank>();
    bank.LoadManifest(SoundBank::ManifestIn(contentDir));
    std::string why;
    OpenAlDevice device = OpenAlDevice::OpenDefault(why);
    auto output = std::make_unique<OpenAlOutput>(bank, std::move(device), why);
    // The reference is taken before ownership moves to the engine; the object itself stays at the
    // same address.
    OpenAlOutput& ref = *output;
    engine.SetService<AudioPlaybackListener>(std::move(output));
    return ref;
}

}  // namespace engine
