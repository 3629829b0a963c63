#pragma once
// Swings its object between its place and `targetPos` (local) for as long as it is shown.

#include "engine/core/behaviour.hpp"
#include "engine/math/easing.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

class OtherTween : public engine::Behaviour {
  public:
    engine::Vec3 targetPos{0, 0, 0};             // scene value
    engine::Ease myEase = engine::Ease::Linear;  // scene value
    float duration = 0;                          // scene value: one half swing, seconds
    engine::Tween myTween;
    engine::Vec3 startPos{0, 0, 0};

  protected:
    void OnEnable() override;
    void OnDisable() override;
};
