#pragma once
// Keeps the active virtual cameras and brains of a run and steps them once per frame, in the
// end-of-frame phase: after behaviours, tweens and routines have moved everything, so the
// cameras follow where their targets are in this frame rather than where they were.

#include <cstdint>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class VirtualCamera;
class CameraBrain;

class CameraDirector : public System {
  public:
    explicit CameraDirector(Engine& engine) : engine_(engine) {}

    void OnPhase(Phase phase) override;
    // The camera brains show: highest priority, ties to the most recently activated. Null
    // when no virtual camera is active.
    VirtualCamera* Pick() const;

  private:
    friend class VirtualCamera;
    friend class CameraBrain;

    // Returns the activation sequence number the camera gets.
    uint64_t Enter(VirtualCamera& camera);
    void Leave(VirtualCamera& camera);
    void Enter(CameraBrain& brain);
    void Leave(CameraBrain& brain);

    Engine& engine_;
    std::vector<Ref<VirtualCamera>> cameras_;
    std::vector<Ref<CameraBrain>> brains_;
    uint64_t nextSequence_ = 1;
};

}  // namespace engine
