#pragma once
// A food man: stands on the road with its gold, chases the ant after a death zone, runs away
// from the giant ant and is knocked flying by it. Enabling puts it back at its start.
//
// Children of its object: 0 holds `gold` at rest, 1 unused, 2 and 3 effects shown when it is
// knocked away (3 is hidden again when it is disabled).

#include <array>

#include "engine/animation/animator.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/statics.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/tween/tween.hpp"

class EventManager;

class FoodMan : public engine::Behaviour {
  public:
    // Shared by all food men: the chase is on.
    static inline engine::GameStatic<bool> isTarget{true};

    engine::Ref<engine::RigidBody> rb;
    engine::Ref<engine::Animator> myAnim;
    engine::Ref<engine::CapsuleCollider> col;
    engine::Ref<engine::SceneObject> targetTr;
    std::array<engine::Vec3, 2> startTr{};
    std::array<engine::Vec3, 2> startGoldTr{};
    engine::Ref<engine::SceneObject> gold;        // scene value
    engine::Ref<engine::SceneObject> goldParent;  // scene value
    bool isRun = false;
    bool isKiller = false;
    float speed = 0;
    float dir = 0;
    int goldCnt = 1;  // scene value

    void KillAnt(engine::SceneObject* target);
    void CollisionAnt(engine::Vec3 exPos);
    void RunMove();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine Tracking();
    engine::Routine Run();
    // Shows or hides gold pieces 0 to goldCnt - 1 (as many of them as exist).
    void ShowPieces(bool show);
    void CheckLayout();

    // The hub whose `giantLevel` holds RunMove while the man is enabled.
    engine::Ref<EventManager> giantHub_;
    // The gold's lift into the running pose; killed when the man is disabled, so that the
    // rest pose set there stands.
    engine::Tween goldMoveTw_;
    engine::Tween goldTurnTw_;
    engine::ReportOnce report_{*this};
};
