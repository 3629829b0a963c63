#pragma once
// Plays a named sound clip. The source keeps what is playing and how often Play was called;
// an audio output, when one is installed (openal_output.hpp), makes it heard.
//
// Playback runs on the unscaled clock, so a sound started in a paused game (time scale 0)
// still ends. It ends after the clip's length from AudioClips; a clip of unknown length, or a
// looping one, plays until stopped. Deactivating the object or disabling the source stops it.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/engine.hpp"

namespace engine {

class AudioSource : public Component {
  public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;  // a muted source still plays, silently
    bool playOnEnable = false;

    // From the start, also when already playing. Refused with a warning when the source is
    // not active and enabled or has no clip.
    void Play();
    void Stop();
    bool IsPlaying() const;
    int PlayCount() const { return playCount_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    double SecondsSincePlay() const;

    bool playing_ = false;
    double startedAt_ = 0;
    int playCount_ = 0;
};

// Told each time a source starts playing, from the start; the audio output installs itself
// under this type (Engine::SetService<AudioPlaybackListener>). Everything else (stops, ends,
// deactivation, volume, mute, loop) it reads from the sources each frame.
class AudioPlaybackListener : public System {
  public:
    virtual void OnSourcePlay(AudioSource& source) = 0;
};

}  // namespace engine
