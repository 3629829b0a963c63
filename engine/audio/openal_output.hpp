#pragma once
// Makes the AudioSources heard through OpenAL.
//
// A source that starts playing (AudioSource::Play) gets a voice: an OpenAL source playing its
// clip's sound from the SoundBank from the start. At the end of every frame each voice takes
// its source's volume, mute and loop, and is let go when the source has stopped, ended, been
// disabled or deactivated, or destroyed. Losing the application's focus pauses every voice
// (a source played meanwhile waits); gaining it resumes those whose sources still play.
//
// The output knows nothing of the game: a source the game never plays is silent, a muted one
// plays at no volume. Without a device (none could be opened) it says so once and does
// nothing. A clip the bank lacks is a warning once per clip; its sources stay silent.
//
// The app installs it once (InstallAudioOutput below).

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.hpp"
#include "engine/audio/openal_device.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class OpenAlOutput final : public AudioPlaybackListener {
  public:
    // Without an open device, `whyNoDevice` is what the one warning says.
    OpenAlOutput(const SoundBank& bank, OpenAlDevice device, std::string_view whyNoDevice = {});
    ~OpenAlOutput() override;

    bool HasDevice() const { return device_.IsOpen(); }
    OpenAlDevice& Device() { return device_; }
    // Voices held (playing, paused or waiting for focus).
    std::size_t VoiceCount() const { return voices_.size(); }

    void OnSourcePlay(AudioSource& source) override;
    void OnPhase(Phase phase) override;
    void OnApplicationFocus(bool focused) override;

  private:
    struct Voice {
        Ref<AudioSource> source;
        unsigned alSource = 0;
        std::string clip;  // the clip bound to alSource
    };

    Voice* FindVoice(const AudioSource& source);
    // Binds the clip's buffer; false (after a warning once per clip) when the bank lacks it.
    bool Bind(Voice& voice, const AudioSource& source);
    unsigned BufferFor(const std::string& clip);
    bool NewAlSource(unsigned& out, const AudioSource& source);
    void Apply(const Voice& voice, const AudioSource& source) const;
    void Release(std::size_t index);
    // Lets go of the voices whose sources no longer play and brings the rest up to date.
    void Sync();

    OpenAlDevice device_;  // first: goes last, after the sources and buffers made on it
    const SoundBank& bank_;
    std::vector<Voice> voices_;
    std::vector<unsigned> spareAlSources_;
    std::map<std::string, unsigned, std::less<>> buffers_;
    std::set<std::string, std::less<>> missingClips_;
    bool focused_ = true;
    bool warnedNoSources_ = false;
};

// Loads the content's sounds (SoundBank, which also fills AudioClips) and installs an output on
// the default device; without a device the game runs as before, silent, after one warning.
OpenAlOutput& InstallAudioOutput(Engine& engine, const std::filesystem::path& contentDir);

}  // namespace engine
