/*
 * Publishes Animator under a text name, with the four members that can be set as data and the one
 * method that can be called by name.
 */
#include "engine/animation/animation_types.hpp"

#include "engine/animation/animator.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void RegisterAnimationTypes() {
    RegisterComponent<Animator>("Animator")
        .Field("parameters", &Animator::parameters)
        .Field("defaultState", &Animator::defaultState)
        .Field("speed", &Animator::speed)
        .Field("crossfadeSeconds", &Animator::crossfadeSeconds)
        .Operation("Rebind", &Animator::Rebind);
}

}  // namespace engine
