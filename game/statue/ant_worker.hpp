#pragma once
// A worker ant: walks to a rock piece, picks it up and carries it off the side of the road.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/tween/tween.hpp"

class AntWorker : public engine::Behaviour {
  public:
    static constexpr float kWalkSeconds = 0.8f;
    static constexpr float kCarrySeconds = 1.2f;
    static constexpr float kCarryDistance = 50.0f;

    // Holder of the stones the worker can carry (children 0 and 1), hidden while idle.
    engine::Ref<engine::SceneObject> myRock;  // scene value
    engine::Tween cleanTw1;
    engine::Tween cleanTw2;

    void CleanRoad(engine::SceneObject* rock);

  protected:
    void OnDisable() override;

  private:
    // At the piece: takes it and walks off the road on the side it stands on.
    void PickUp(engine::SceneObject* rock);
    void HideStones();

    engine::ReportOnce report_{*this};
};
