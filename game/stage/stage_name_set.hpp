#pragma once
// Names the children of its object "Stage 1", "Stage 2", ... before its first frame.

#include "engine/core/behaviour.hpp"

class StageNameSet : public engine::Behaviour {
  protected:
    void OnFirstFrame() override;
};
