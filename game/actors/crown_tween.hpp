#pragma once
// Drops its object 0.6 units into its rest place whenever it is shown.

#include "engine/core/behaviour.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

class CrownTween : public engine::Behaviour {
  public:
    static constexpr float kDropHeight = 0.6f;
    static constexpr float kDropSeconds = 0.3f;

    engine::Tween crownTween;
    engine::Vec3 startPos{0, 0, 0};

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
};
