/*
 * Registers the component types of the engine's modules by calling each module's own registration
 * function in turn.
 */
#include "engine/bootstrap/engine_types.hpp"

#include "engine/animation/animation_types.hpp"
#include "engine/audio/audio_types.hpp"
#include "engine/camera/camera_types.hpp"
#include "engine/effects/effects_types.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render_types.hpp"
#include "engine/ui/ui_types.hpp"
#include "engine/video/video_types.hpp"

namespace engine {

// A module that gains its own registration function needs a call here, or this function leaves its
// types out.
void RegisterEngineTypes() {
    RegisterRenderTypes();
    RegisterAudioTypes();
    RegisterVideoTypes();
    RegisterAnimationTypes();
    RegisterCameraTypes();
    RegisterEffectsTypes();
    RegisterUiTypes();
    RegisterPhysicsTypes();
}

}  // namespace engine
