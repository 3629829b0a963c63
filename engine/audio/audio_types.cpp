/*
 * Registers AudioSource's five settings as fields and Play and Stop as operations; the playing
 * flag, start time and play count stay out of the schema.
 */
#include "engine/audio/audio_types.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void RegisterAudioTypes() {
    RegisterComponent<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnEnable", &AudioSource::playOnEnable)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

}  // namespace engine
