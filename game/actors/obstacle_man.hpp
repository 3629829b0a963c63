#pragma once
// A man on the road that starts moving a set time after the run starts: a walker, a hammer
// man whose shoulders return to their rest pose on every reset, or a golfer who hits his
// ball down the road after a wind-up.

#include <array>

#include "engine/animation/animator.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

class EventManager;

class ObstacleMan : public engine::Behaviour {
  public:
    enum class Type { Walk = 0, Hammer = 1, Golf = 2 };

    static constexpr float kSwingSeconds = 1.4f;

    engine::Ref<engine::Animator> anim;
    Type myType = Type::Walk;  // scene value
    float delay = 0;           // scene value
    std::array<engine::Quat, 2> shoulderRot{engine::Quat(1, 0, 0, 0), engine::Quat(1, 0, 0, 0)};
    std::array<engine::Ref<engine::SceneObject>, 2> shoulders;  // scene values
    engine::Ref<engine::SceneObject> golfBall;
    engine::Vec3 golfPos{0, 0, 0};
    std::array<engine::Tween, 2> golfTw;

    void MoveObstacleMan();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Routine MoveDelay();
    void CheckLayout();

    // The hub whose `startMove` holds MoveObstacleMan while the man is enabled.
    engine::Ref<EventManager> moveHub_;
    engine::ReportOnce report_{*this};
};
