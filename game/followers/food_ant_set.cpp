#include "game/followers/food_ant_set.hpp"

#include "engine/core/scene_object.hpp"

namespace {
constexpr float kStopDelaySeconds = 0.2f;
}

void FoodAntSet::OnCreate() {
    const auto& children = Object().Children();
    foodChild.assign(children.begin(), children.end());
}

void FoodAntSet::StartStopDelay() {
    StartRoutine(StopDelay());
}

engine::Routine FoodAntSet::StopDelay() {
    co_await engine::WaitSeconds{kStopDelaySeconds};
    // Stopping its own routines lets this step run to its end.
    StopAllRoutines();
    Object().SetActive(false);
}
