#pragma once
// A follower of the player ant: pops in when shown, copies the player's turn, keeps within
// the road's side limit on the player's side, collects food for the player and dies on
// obstacles unless fever is on.
//
// It is a child of the brood holder, which is child 2 of the player; its child 0's child 0
// carries its animator.

#include "engine/animation/animator.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/statics.hpp"
#include "engine/tween/tween.hpp"

class PlayerController;

class BabyAnt : public engine::Behaviour {
  public:
    static constexpr float kPopInSeconds = 0.2f;
    // The hatch's pop on the model pivot (child 0), over the follower's own linear pop-in:
    // from this scale up past 1 and back (OutBack), so a new follower bounces into the brood.
    static constexpr float kHatchPopFrom = 0.3f;
    static constexpr float kHatchPopSeconds = 0.35f;

    // Living followers: +1 at each enabling, -1 at each death on an obstacle, 0 at a merge.
    static inline engine::GameStatic<int> liveCnt{0};

    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::SceneObject> rotParent;
    engine::Ref<PlayerController> player;
    bool isGoal = true;
    bool isFever = false;
    float startPosX = 0;
    engine::Tween babyTw;

    void ParentDeath(bool isTrue);

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    // The step's side limit: keeps the follower within +-limit on the player's side only.
    void KeepInsideRoad(float playerX, float limit);
    void DieOnObstacle();

    engine::Tween hatchPopTw_;
    engine::ReportOnce report_{*this};
};
