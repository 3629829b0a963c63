#pragma once
// The player ant: its run and steering, its contacts, the brood and size levels, the end of
// the stage and the fever listeners.
//
// Children of the player object, by index: 0 the model pivot (its child 0 the ant model),
// 1 the fallen model, 2 the brood holder with exactly 30 baby ants, 3 the fever aura. The
// object also carries a rigid body, a box collider and the touch-translation helper.

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/statics.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/sdk/haptics.hpp"
#include "engine/tween/tween.hpp"

class AudioManager;
class BabyAnt;
class BabyReset;
class DeathAntSpawner;
class EventManager;
class FeverManager;
class FollowCam;
class FoodMan;
class LevelManager;
class StageManager;
class StatueManager;
class TimeInterstitialShower;
class TouchTranslate;
class UIManager;
class WorkerManager;

class PlayerController : public engine::Behaviour {
  public:
    static constexpr int kBroodSize = 30;
    static constexpr int kMaxGold = 20;

    static inline engine::Ref<PlayerController> instance;
    static inline engine::GameStatic<bool> isHaptic{true};

    // ---- fields, in the order the game's data lists them -------------------------------
    engine::Ref<engine::RigidBody> rb;
    float moveSpeed = 2.5f;
    engine::Ref<engine::SceneObject> effectPos;                // scene
    engine::Ref<engine::Animator> antAni;                      // scene
    engine::Ref<engine::SceneObject> greenPlane;               // scene
    std::array<engine::Ref<engine::SceneObject>, 2> sideWall;  // scene
    engine::Ref<engine::SceneObject> statue;                   // scene
    engine::Ref<engine::SceneObject> goldSet;                  // scene, at most 20 children
    engine::Ref<engine::SceneObject> clearEffect;              // scene
    engine::Ref<engine::SceneObject> firstPlane;               // scene
    engine::Ref<engine::SceneObject> secondPlane;              // scene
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
    // What both size levels do once the road is widened for size `level` (2 or 3): the walls,
    // the camera and the steering, slow motion, shadows, tiling and the ant scaled up.
    void GrowTo(int level);

    // Set-up: false when the object's layout or a scene value is missing (each problem is
    // logged at creation); the behaviour then does nothing at all.
    bool CheckLayout();

    // Steering.
    float PointerX() const;
    void SetAnchor(float x);

    // Contacts.
    void FoodStep(engine::Collider& food, int level);
    void CountFood(int level);
    void ObstacleStep();
    void GoldStep(FoodMan& man);
    void DeathZoneStep();
    void RockStep(engine::Collider& rock);
    void EndLineStep(engine::Collider& line);
    // The first follower shown (from child 0): hidden, scaled to zero, its world position
    // returned; nothing when none is shown.
    std::optional<engine::Vec3> TakeFirstFollower();
    bool AnyFollowerShown() const;

    // Size levels and the end.
    void PlaceWalls();
    void SendPiece(int index);
    void Haptic(engine::HapticImpact impact);

    // The other managers, through their `instance`; a missing one is reported once.
    AudioManager* Audio();
    DeathAntSpawner* Spawner();
    EventManager* Events();
    FeverManager* Fever();
    FollowCam* Camera();
    LevelManager* Levels();
    StageManager* Stages();
    StatueManager* Statues();
    TimeInterstitialShower* Pacer();
    UIManager* Ui();
    WorkerManager* Workers();
    BabyReset* Brood();
    // The merge's squash of the model pivot (only the look: the collider is the player's).
    void Squash();

    bool ready_ = false;
    engine::Ref<engine::SceneObject> pivot_;   // child 0
    engine::Ref<engine::SceneObject> model_;   // child 0 of the pivot
    engine::Ref<engine::SceneObject> fallen_;  // child 1
    engine::Ref<engine::SceneObject> aura_;    // child 3
    engine::Ref<BabyReset> brood_;             // on the brood holder
    // The cap change started at the last obstacle hit (capTemp holds the next one).
    engine::Routine runningCap_;
    engine::Tween squashTw_;  // the model's squash at a merge
    engine::ReportOnce report_{*this};
};
