/*
 * Describes VideoPlayer to the component registry in one chained expression that ties text names
 * to member pointers.
 */
#include "engine/video/video_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/video/video_player.hpp"

namespace engine {

void RegisterVideoTypes() {
    // When renaming a C++ member, keep its string: scene files find it by that text.
    RegisterComponent<VideoPlayer>("VideoPlayer")
        .Field("clip", &VideoPlayer::clip)
        .Field("loop", &VideoPlayer::loop)
        .Field("playOnEnable", &VideoPlayer::playOnEnable)
        .SignalField("finished", &VideoPlayer::finished)
        .Operation("Play", &VideoPlayer::Play)
        .Operation("Stop", &VideoPlayer::Stop);
}

}  // namespace engine
