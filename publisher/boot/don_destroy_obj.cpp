/*
 * Hands its object to the engine as soon as it is created.
 */
#include "publisher/boot/don_destroy_obj.hpp"

#include "engine/core/engine.hpp"

namespace Kestavo {

void DonDestroyObj::OnCreate() {
    engine::Engine::Current().KeepAcrossSceneLoads(&Object());
}

}  // namespace Kestavo
