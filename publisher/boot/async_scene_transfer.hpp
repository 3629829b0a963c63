#pragma once
// Loads the next scene in the background as soon as the splash scene runs, and holds it back
// until Transfer lets it replace the splash.

#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"

namespace Kestavo {

class AsyncSceneTransfer : public engine::Behaviour {
  public:
    // A name from the scene list; set in the scene.
    std::string sceneName;

    // Starts loading `sceneName` in place of the current scene, with activation held.
    void loadSceneAsync();
    // Releases the hold: the engine switches as soon as the load is complete (at the end of
    // this frame if it already is).
    void Transfer();

    const engine::AsyncSceneLoad& AsyncOp() const { return asyncOp; }

  protected:
    void OnFirstFrame() override { loadSceneAsync(); }

  private:
    engine::AsyncSceneLoad asyncOp;
};

}  // namespace Kestavo
