#pragma once
// A marker on a group of food items that records its items at creation.

#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"

class FoodAntSet : public engine::Behaviour {
  public:
    std::vector<engine::Ref<engine::SceneObject>> foodChild;
    engine::Ref<engine::SceneObject> player;  // held; nothing assigns or reads it

    // Waits 0.2 s, stops the set's routines and hides the set; for scene animation events.
    void StartStopDelay();

  protected:
    void OnCreate() override;

  private:
    engine::Routine StopDelay();
};
