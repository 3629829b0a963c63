#pragma once
// Plays a video clip into the Image on its object, and tells listeners when a clip that does
// not loop has run to its end.
//
// The clip's frames come from the content (VideoLibrary: videos/<clip>.vclip). While playing,
// the frame on screen follows the clip's frame rate on the unscaled clock from the moment of
// Play (an intro keeps playing while the game is paused): frame floor(t * fps), wrapping to
// the first when the clip loops. Only the frame on screen is decoded, and only when something
// draws it, so a headless run pays for no pictures. A stopped player feeds no picture: the
// Image shows its own sprite again.
//
// A clip with no file plays without pictures for its length in VideoClips; one of unknown
// length, or a looping one, plays until stopped. Deactivating the object or disabling the
// player stops it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/image.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {

class VideoPlayer : public Behaviour, public ImageFeed {
  public:
    // A clip name or a URL; both are looked up in VideoLibrary and VideoClips by this text.
    std::string clip;
    bool loop = false;
    bool playOnEnable = false;
    // Raised once, in the frame a clip that does not loop reaches its end.
    Signal finished;

    // Loads the clip's frames when the content has them; completes at once.
    void Prepare();
    bool IsPrepared() const { return prepared_; }
    // From the start, also when already playing; prepares first if needed. Refused with a
    // warning when the player is not active and enabled or has no clip.
    void Play();
    // Stops and lets go of the prepared clip.
    void Stop();
    bool IsPlaying() const { return playing_ && !ReachedEnd(); }
    int PlayCount() const { return playCount_; }

    // The frame of the clip on screen now, from 0; -1 while nothing plays or the clip has no
    // frames.
    int FrameIndex() const;
    // The frames being played; null when stopped or the clip has no file.
    const VideoClip* Frames() const { return frames_.get(); }

    // The frame on screen, decoded at the first ask.
    FeedPicture CurrentPicture() const override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

  private:
    bool ReachedEnd() const;
    double Elapsed() const;

    bool playing_ = false;
    bool prepared_ = false;
    double startedAt_ = 0;
    int playCount_ = 0;
    std::shared_ptr<const VideoClip> frames_;
    // The last frame decoded, kept until another is asked for.
    mutable AtlasImage picture_;
    mutable const VideoClip* pictureClip_ = nullptr;
    mutable int pictureIndex_ = -1;
    mutable uint64_t pictureSerial_ = 0;
};

}  // namespace engine
