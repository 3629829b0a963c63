/*
 * Runs a clip by the clock and raises `finished` at its end. Play records the start time, and
 * OnFrame checks whether the clip's length has passed. ReachedEnd does not look at playing_, so
 * its callers test that first. Stop ends playback without raising the signal.
 */
#include "engine/audio/video_player.hpp"

#include "engine/audio/clip_lengths.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace engine {

void VideoPlayer::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("VideoPlayer on " + Object().Path() + ": cannot play \"" + clip +
                     "\" while the player is inactive or disabled");
        return;
    }
    if (clip.empty()) {
        Log::Warning("VideoPlayer on " + Object().Path() + ": Play with no clip set");
        return;
    }
    Prepare();
    playing_ = true;
    startedAt_ = Engine::Current().clock().unscaledTime;
    ++playCount_;
}

void VideoPlayer::Stop() {
    playing_ = false;
    prepared_ = false;
}

bool VideoPlayer::ReachedEnd() const {
    if (loop) return false;
    const VideoClips* clips = Engine::Current().FindService<VideoClips>();
    const std::optional<double> length = clips ? clips->Length(clip) : std::nullopt;
    if (!length) return false;
    // Started at 5 with a length of 3, the end falls at 8, less kTimeEpsilon.
    return Engine::Current().clock().unscaledTime - startedAt_ >= *length - kTimeEpsilon;
}

void VideoPlayer::OnEnable() {
    if (playOnEnable) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::OnFrame() {
    if (!playing_ || !ReachedEnd()) return;
    // Cleared before the signal goes out, so a listener may call Play from it without the new
    // playback being switched off again.
    playing_ = false;
    finished.Raise();
}

}  // namespace engine
