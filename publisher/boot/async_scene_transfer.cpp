/*
 * Starts a background scene load and lifts its hold on request; each step logs and gives up when
 * it has nothing to work with.
 */
#include "publisher/boot/async_scene_transfer.hpp"

#include "engine/log/log.hpp"

namespace Kestavo {

void AsyncSceneTransfer::loadSceneAsync() {
    if (sceneName.empty()) {
        engine::Log::Error("AsyncSceneTransfer on " + Object().Path() +
                           ": sceneName is empty; no scene will follow this one");
        return;
    }
    asyncOp = engine::Engine::Current().LoadSceneAsync(sceneName);
    // Held in the same call that starts the load, so a quick load cannot replace the splash early.
    asyncOp.AllowActivation(false);
}

void AsyncSceneTransfer::Transfer() {
    if (!asyncOp.IsValid()) {
        engine::Log::Warning("AsyncSceneTransfer on " + Object().Path() +
                             ": Transfer before any load was started; nothing to switch to");
        return;
    }
    asyncOp.AllowActivation(true);
}

}  // namespace Kestavo
