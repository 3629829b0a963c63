#pragma once
// State shared by the frame loop and the scene loader: loads in progress and the switch that
// happens at the end of the frame.

#include <memory>

#include "engine/core/engine.hpp"

namespace engine {

struct AsyncSceneLoad::State {
    int index = -1;
    std::unique_ptr<Scene> scene;
    double startedAt = 0;
    int64_t startedFrame = 0;
    double duration = 0;
    bool built = false;
    bool allow = true;
    bool done = false;
    bool failed = false;
    float progress = 0;
};

struct Engine::PendingSwitch {
    int index = -1;
    std::unique_ptr<Scene> prebuilt;
    std::shared_ptr<AsyncSceneLoad::State> async;
};

}  // namespace engine
