#include "engine/video/video_player.hpp"

#include <cmath>

#include "engine/audio/clip_lengths.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/video/video_library.hpp"

namespace engine {
namespace {

// Serials of decoded pictures, unique in the process (0 is none).
uint64_t NextPictureSerial() {
    static uint64_t last = 0;
    return ++last;
}

}  // namespace

void VideoPlayer::Prepare() {
    frames_ = clip.empty() ? nullptr : Engine::Current().GetService<VideoLibrary>().Find(clip);
    prepared_ = true;
}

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
    frames_ = nullptr;
}

double VideoPlayer::Elapsed() const {
    return Engine::Current().clock().unscaledTime - startedAt_;
}

bool VideoPlayer::ReachedEnd() const {
    if (loop) return false;
    const VideoClips* clips = Engine::Current().FindService<VideoClips>();
    const std::optional<double> length = clips ? clips->Length(clip) : std::nullopt;
    if (!length) return false;
    return Elapsed() >= *length - kTimeEpsilon;
}

int VideoPlayer::FrameIndex() const {
    if (!IsPlaying() || !frames_) return -1;
    // The epsilon keeps a frame that starts exactly on a frame time from showing a frame late.
    const double shown = std::floor(Elapsed() * frames_->fps + kTimeEpsilon);
    const auto index = static_cast<int64_t>(std::max(0.0, shown));
    const int64_t count = frames_->FrameCount();
    return static_cast<int>(loop ? index % count : std::min(index, count - 1));
}

FeedPicture VideoPlayer::CurrentPicture() const {
    const int index = FrameIndex();
    if (index < 0) return {};
    if (pictureClip_ != frames_.get() || pictureIndex_ != index) {
        pictureClip_ = frames_.get();
        pictureIndex_ = index;
        pictureSerial_ = 0;
        std::string error;
        if (!DecodeVideoFrame(*frames_, index, picture_, error)) {
            // A clip is checked whole when it loads, so only damage in memory gets here; said
            // once for the frame, which then shows no picture.
            Log::Error("VideoPlayer on " + Object().Path() + ": \"" + clip + "\" " + error);
            return {};
        }
        pictureSerial_ = NextPictureSerial();
    }
    if (pictureSerial_ == 0) return {};
    return {&picture_, pictureSerial_};
}

void VideoPlayer::OnEnable() {
    if (playOnEnable) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::OnFrame() {
    if (!playing_ || !ReachedEnd()) return;
    playing_ = false;
    finished.Raise();
}

}  // namespace engine
