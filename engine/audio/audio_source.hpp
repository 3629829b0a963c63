#pragma once
// Plays a named sound clip. No sound comes out yet; what is playing, and how often Play was
// called, is kept for the audio output to come and for tests.
//
// Playback runs on the unscaled clock, so a sound started in a paused game (time scale 0)
// still ends. It ends after the clip's length from AudioClips; a clip of unknown length, or a
// looping one, plays until stopped. Deactivating the object or disabling the source stops it.

#include <string>

#include "engine/core/component.hpp"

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

}  // namespace engine
