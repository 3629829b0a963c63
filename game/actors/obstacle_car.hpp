#pragma once
// A car zone: the car (child 0) slides 30 units across the road the first time the ant
// enters the zone while it is enabled.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

class ObstacleCar : public engine::Behaviour {
  public:
    engine::Tween twTemp;
    engine::Vec3 startPos{0, 0, 0};
    engine::Ref<engine::SceneObject> myCar;
    bool isFirst = true;

  protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::ReportOnce report_{*this};
};
