#pragma once
// A bystander group, removed (its parent hidden) when the ant walks into it.

#include "engine/core/behaviour.hpp"

class StandMan : public engine::Behaviour {
  protected:
    void OnCreate() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
