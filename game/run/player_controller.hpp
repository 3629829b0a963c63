#pragma once
// The player ant: its run and steering, its contacts, the brood and size levels, the end of
// the stage and the fever listeners.
//
// Children of the player object, by index: 0 the model pivot (its child 0 the ant model),
// 1 the fallen model, 2 the brood holder with exactly 30 baby ants, 3 the fever aura. The
// object also carries a rigid body, a box collider and the touch-translation helper.

#include <array>
#include <deque>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/statics.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/tween/tween.hpp"

class BabyAnt;
class TouchTranslate;

class PlayerController : public engine::Behaviour {
  public:
    static constexpr int kBroodSize = 30;
    static constexpr int kMaxGold = 20;

    static inline engine::Ref<PlayerController> instance;
    static inline engine::GameStatic<bool> isHaptic{true};

    // ---- fields, in the order the game's data lists them -------------------------------
    engine::Ref<engine::RigidBody> rb;
    float moveSpeed = 2.5f;
    engine::Ref<engine::SceneObject> effectPos;     // scene
    engine::Ref<engine::Animator> antAni;           // scene
    engine::Ref<engine::SceneObject> greenPlane;    // scene
    std::array<engine::Ref<engine::SceneObject>, 2> sideWall;  // scene
    engine::Ref<engine::SceneObject> statue;        // scene
    engine::Ref<engine::SceneObject> goldSet;       // scene, at most 20 children
    engine::Ref<engine::SceneObject> clearEffect;   // scene
    engine::Ref<engine::SceneObject> firstPlane;    // scene
    engine::Ref<engine::SceneObject> secondPlane;   // scene
    engine::Vec3 firstPlanePos{0, 0, 0};
    engine::Ref<engine::SceneObject> babySet;
    std::vector<engine::Ref<engine::SceneObject>> goldTr;
    std::array<engine::Vec3, kMaxGold> goldPos{};
    std::array<engine::Ref<BabyAnt>, kBroodSize> babies;
    std::deque<engine::Ref<engine::SceneObject>> brickPosQue;
    engine::Ref<engine::BoxCollider> myBoxCol;
    // Steering anchor, a screen x in pixels; meaningful only while `hasTouchAnchor` is set
    // (a finger at x = 0 is a valid anchor).
    float firstTouchPosX = 0;
    bool hasTouchAnchor = false;
    float addRotY = 0;
    float limitPos = 0.6f;  // also a scene value, kept until the first reset
    float dirTemp = 0;
    float dirValue = 0;
    std::array<engine::Vec3, 2> startTr{};
    bool isLive = true;
    bool isTouch = false;
    bool isRot = true;
    bool isEnd = false;
    bool isFever = false;
    bool isSolo = true;
    bool isRotReset = false;
    int antLevel = 1;
    int foodCnt = 0;
    int goldCnt = 0;
    int check = 0;
    engine::Tween twTemp;
    engine::Tween resetTemp;
    engine::Routine capTemp;
    engine::Ref<TouchTranslate> lean;

    // ---- lifecycle and steering ---------------------------------------------------------
    void ResetPlayer();
    void StartAnimation();
    int GetAntLevel() const { return antLevel; }

    // ---- contacts -----------------------------------------------------------------------
    void CollisionFood(engine::Collider& other);
    void FailAnt();
    void LastBabyFail();
    void DownCount();

    // ---- brood and size levels ----------------------------------------------------------
    void OnBaby();
    engine::Vec3 OffBaby();
    void MergeBaby();

    // ---- fever ------------------------------------------------------------------------
    void OnFeverPlayer();
    void OffFeverPlayer();

    void BuildDance();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine ReserRotation();
    engine::Routine SizeLevel_One();
    engine::Routine SizeLevel_Two();
    engine::Routine ChangeCap();
    engine::Routine EndDelay();
};
