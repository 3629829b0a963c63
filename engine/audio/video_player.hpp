#pragma once
// Plays a video clip. Nothing is shown yet; the player keeps its state for the video output to
// come and tells listeners when a clip has run to its end.
//
// Like sound, video runs on the unscaled clock (an intro keeps playing while the game is
// paused). A clip ends after its length from VideoClips; one of unknown length, or a looping
// one, plays until stopped. Deactivating the object or disabling the player stops it.

#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/signal.hpp"

namespace engine {

class VideoPlayer : public Behaviour {
  public:
    // A clip name or a URL; both are looked up in VideoClips by this text.
    std::string clip;
    bool loop = false;
    bool playOnEnable = false;
    // Raised once, in the frame a clip that does not loop reaches its end.
    Signal finished;

    // Headless there is nothing to load, so preparing completes at once.
    void Prepare() { prepared_ = true; }
    bool IsPrepared() const { return prepared_; }
    // From the start, also when already playing; prepares first if needed. Refused with a
    // warning when the player is not active and enabled or has no clip.
    void Play();
    // Stops and lets go of the prepared clip.
    void Stop();
    bool IsPlaying() const { return playing_ && !ReachedEnd(); }
    int PlayCount() const { return playCount_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

  private:
    bool ReachedEnd() const;

    bool playing_ = false;
    bool prepared_ = false;
    double startedAt_ = 0;
    int playCount_ = 0;
};

}  // namespace engine
