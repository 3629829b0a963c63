/*
 * Ties Effect's settings and its Play and Stop operations to the text names that scene data uses
 * for them.
 */
#include "engine/effects/effects_types.hpp"

#include "engine/core/registry.hpp"
#include "engine/effects/effect.hpp"

namespace engine {

void RegisterEffectsTypes() {
    // Scene data refers to these strings, so they must stay the same even if the C++ members are
    // renamed; playback state is left unregistered.
    RegisterComponent<Effect>("Effect")
        .Field("duration", &Effect::duration)
        .Field("endAction", &Effect::endAction)
        .Field("unscaledTime", &Effect::unscaledTime)
        .Field("fadeIn", &Effect::fadeIn)
        .Field("fadeOut", &Effect::fadeOut)
        .Operation("Play", &Effect::Play)
        .Operation("Stop", &Effect::Stop);
}

}  // namespace engine
