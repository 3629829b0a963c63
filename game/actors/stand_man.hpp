#pragma once
// A bystander group, removed (its parent hidden) when the ant walks into it.

#include "engine/core/behaviour.hpp"
#include "engine/core/report_once.hpp"

class StandMan : public engine::Behaviour {
  protected:
    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::ReportOnce report_{*this};
};
