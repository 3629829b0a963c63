/*
 * Playing is a flag plus a start time on the unscaled clock. Play sets both and then tells the
 * installed AudioPlaybackListener, if there is one; Stop only clears the flag. IsPlaying works out
 * the end from the clip's length when asked.
 */
#include "engine/audio/audio_source.hpp"

#include "engine/audio/clip_lengths.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace engine {

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on " + Object().Path() + ": cannot play \"" + clip +
                     "\" while the source is inactive or disabled");
        return;
    }
    if (clip.empty()) {
        Log::Warning("AudioSource on " + Object().Path() + ": Play with no clip set");
        return;
    }
    playing_ = true;
    startedAt_ = Engine::Current().clock().unscaledTime;
    ++playCount_;
    // The state is set before this call, so a listener that asks IsPlaying already sees the new
    // start.
    if (auto* listener = Engine::Current().FindService<AudioPlaybackListener>()) {
        listener->OnSourcePlay(*this);
    }
}

void AudioSource::Stop() {
    playing_ = false;
}

// Asked, not ticked: the end is worked out from the clock whenever someone looks.
bool AudioSource::IsPlaying() const {
    if (!playing_) return false;
    if (loop) return true;
    const AudioClips* clips = Engine::Current().FindService<AudioClips>();
    const std::optional<double> length = clips ? clips->Length(clip) : std::nullopt;
    // A 2 s clip started at 10 ends just before 12, the epsilon absorbing rounding.
    return !length || SecondsSincePlay() < *length - kTimeEpsilon;
}

double AudioSource::SecondsSincePlay() const {
    return Engine::Current().clock().unscaledTime - startedAt_;
}

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
