#pragma once
// A road object that returns to its start position whenever it is enabled, and is knocked
// out (a dead ant shown, the object hidden) when an obstacle touches it.

#include "engine/core/behaviour.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"

class ResetObj : public engine::Behaviour {
  public:
    engine::Vec3 startPos{0, 0, 0};

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::ReportOnce report_{*this};
};
