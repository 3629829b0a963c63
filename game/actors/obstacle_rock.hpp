#pragma once
// A rock made of pieces (its children). Enabling it brings every piece and its collider back.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/physics/collider.hpp"

class ObstacleRock : public engine::Behaviour {
  public:
    engine::Ref<engine::BoxCollider> myCol;

  protected:
    void OnCreate() override;
    void OnEnable() override;

  private:
    engine::ReportOnce report_{*this};
};
