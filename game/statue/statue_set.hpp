#pragma once
// On an object whose children are bricks: records each brick's scale and shrinks it to zero
// before the first frame.

#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/math/types.hpp"

class StatueSet : public engine::Behaviour {
  public:
    std::vector<engine::Vec3> brickScale;

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
};
