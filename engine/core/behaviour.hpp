#pragma once
// A behaviour is a component with code the engine calls at fixed moments. The order in which
// the engine calls them is documented beside the frame loop, in engine.cpp.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace engine {

class Collider;

class Behaviour : public Component {
  public:
    Behaviour() { isBehaviour_ = true; }
    ~Behaviour() override;

    // Starts a routine created by one of this behaviour's coroutine operations (or a free
    // coroutine); its first step runs at once. A routine can be made unstarted and started
    // later. Refused, with a warning, when the object is not active in the hierarchy.
    Routine StartRoutine(Routine routine);
    void StopRoutine(Routine routine);
    void StopAllRoutines();
    int RunningRoutineCount() const { return runningRoutines_; }

  protected:
    // Once, before the behaviour's first per-frame or physics step (also for behaviours with
    // neither), at the start of the first frame after it was first enabled.
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsStep() {}
    // Delivered whether or not the behaviour is enabled; never for an inactive object.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnQuit() {}
    virtual void OnFocus(bool /*focused*/) {}

  private:
    friend class Engine;
    friend class Lifecycle;
    friend class RoutineScheduler;
    friend class SceneObject;

    bool started_ = false;
    bool pendingStart_ = false;
    int32_t pendingIndex_ = -1;   // slot in the engine's list of pending first frames
    int32_t liveIndex_ = -1;      // slot in the engine's list of stepped behaviours
    int64_t liveSinceFrame_ = 0;  // steps begin in the frame after this one
    int runningRoutines_ = 0;
};

inline Behaviour* Component::AsBehaviour() {
    return isBehaviour_ ? static_cast<Behaviour*>(this) : nullptr;
}

}  // namespace engine
