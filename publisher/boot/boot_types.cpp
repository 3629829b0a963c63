/*
 * Registers the boot components under the names that scene files use.
 */
#include "publisher/boot/boot_types.hpp"

#include "engine/core/registry.hpp"
#include "publisher/boot/async_scene_transfer.hpp"
#include "publisher/boot/don_destroy_obj.hpp"
#include "publisher/boot/kestavo_splash.hpp"

namespace Kestavo {

void RegisterBootTypes() {
    engine::RegisterComponent<AsyncSceneTransfer>("AsyncSceneTransfer")
        .Field("sceneName", &AsyncSceneTransfer::sceneName)
        .Operation("loadSceneAsync", &AsyncSceneTransfer::loadSceneAsync)
        .Operation("Transfer", &AsyncSceneTransfer::Transfer);
    // No fields are exposed: the splash looks up its canvas group, image and transfer itself in
    // OnCreate, so a scene has nothing to set here.
    engine::RegisterComponent<KestavoSplash>("KestavoSplash");
    engine::RegisterComponent<DonDestroyObj>("DonDestroyObj");
}

}  // namespace Kestavo
