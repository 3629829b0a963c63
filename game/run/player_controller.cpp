// The player ant's set-up, its per-frame run and steering, the straightening routine and the
// stage reset. Contacts are in player_contacts.cpp, the brood and size levels in
// player_growth.cpp, the end of the stage and the fever listeners in player_end.cpp.

#include "game/run/player_controller.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/math/rotation.hpp"
#include "engine/settings/settings.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"

namespace {

constexpr int kFrameRate = 60;

// Level 1, the stage start.
constexpr float kStartSpeed = 2.5f;
// The largest distance from x = 0, to either side, at which OnFrame lets the ant run.
constexpr float kStartLimit = 0.6f;
constexpr engine::Vec3 kStartRoad{1.5f, 1, 3000};
constexpr int kStartRoadTiling = 1500;
constexpr engine::Vec3 kModelRest{20, 0, 0};      // the model leans forward a little
constexpr engine::Vec3 kGoldRest{0, -90, 15.9f};  // a gold piece lying on the ant's back
constexpr engine::Vec3 kStatueSunk{0, -400, 0};   // the statue stand before the end line
constexpr engine::Vec3 kRunDrag{0.8f, 0, 0};

// Steering, in screen pixels and degrees.
constexpr float kCatchUp = -0.8f;  // the anchor jumps 80 % of the way to a returning finger
constexpr float kLeash = 200;
// At 0.1 degree per pixel the 15-degree cap is reached 150 pixels from the anchor, so over the
// last 50 pixels of the leash the lean no longer grows.
constexpr float kLeanPerPixel = 0.1f;
constexpr float kMaxLean = 15;
constexpr float kRestSeconds = 0.05f;
constexpr float kRestStraightenSeconds = 0.1f;
constexpr float kReleaseStraightenSeconds = 0.2f;

constexpr int kStatueSwitchedChild = 2;  // hidden at every reset

engine::Input& PointerInput() {
    return engine::Engine::Current().GetService<engine::Input>();
}

// What the player reports, once, for each manager the scene lacks.
std::string NoManager(std::string_view manager) {
    return "there is no " + std::string(manager) + " in the scene, so every call to it is skipped";
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------------------

bool PlayerController::CheckLayout() {
    // A failed check does not end the method, so one start can report several content mistakes.
    // Checks that would go through something absent are skipped.
    bool ok = true;
    auto fail = [&](const std::string& what) {
        report_.Error(what);
        ok = false;
    };
    engine::SceneObject& self = Object();

    if (self.ChildCount() < 4) {
        fail(
            "needs children 0 to 3 (model pivot, fallen model, brood holder, fever aura), it has " +
            std::to_string(self.ChildCount()));
    } else {
        // Children 0 and 2 can be dereferenced here without a null test because the count above is
        // at least 4.
        if (self.Child(0)->ChildCount() < 1) {
            fail("the model pivot " + self.Child(0)->Path() +
                 " (child 0) has no child 0, the ant model");
        }
        engine::SceneObject& holder = *self.Child(2);
        // The number must match exactly: OnFirstFrame dereferences children 0 to 29 without a
        // test, and the thirtieth food is what triggers the merge.
        if (holder.ChildCount() != kBroodSize) {
            fail("the brood holder " + holder.Path() + " (child 2) must have exactly " +
                 std::to_string(kBroodSize) + " baby ants, it has " +
                 std::to_string(holder.ChildCount()) + " children");
        }
        for (int i = 0; i < holder.ChildCount() && i < kBroodSize; ++i) {
            if (!holder.Child(i)->GetComponent<BabyAnt>()) {
                fail("child " + std::to_string(i) + " of the brood holder, " +
                     holder.Child(i)->Path() + ", has no BabyAnt");
            }
        }
        if (!holder.GetComponent<BabyReset>()) {
            fail("the brood holder " + holder.Path() + " (child 2) has no BabyReset");
        }
    }
    if (!self.GetComponent<engine::RigidBody>()) fail("the object has no RigidBody");
    if (!self.GetComponent<engine::BoxCollider>()) fail("the object has no BoxCollider");
    if (!self.GetComponent<TouchTranslate>()) fail("the object has no TouchTranslate");

    auto need = [&](bool set, const char* field) {
        if (!set) fail(std::string("the scene value `") + field + "` is not set");
    };
    need(static_cast<bool>(effectPos), "effectPos");
    need(static_cast<bool>(antAni), "antAni");
    need(static_cast<bool>(greenPlane), "greenPlane");
    need(static_cast<bool>(sideWall[0]), "sideWall[0]");
    need(static_cast<bool>(sideWall[1]), "sideWall[1]");
    need(static_cast<bool>(statue), "statue");
    need(static_cast<bool>(goldSet), "goldSet");
    need(static_cast<bool>(clearEffect), "clearEffect");
    need(static_cast<bool>(firstPlane), "firstPlane");
    need(static_cast<bool>(secondPlane), "secondPlane");

    // The `statue &&` guard is needed because an unset statue was reported above without leaving
    // the method. Two children are too few, since index 2 must exist.
    if (statue && statue->ChildCount() <= kStatueSwitchedChild) {
        fail("the statue stand " + statue->Path() +
             " needs at least 3 children (child 2 is hidden at a reset, the last one shown at "
             "the end line), it has " +
             std::to_string(statue->ChildCount()));
    }
    if (goldSet) {
        // This bounds the index that OnFirstFrame uses to write `goldPos`, which, unlike `goldTr`,
        // is not sized from the scene.
        if (goldSet->ChildCount() > kMaxGold) {
            fail("goldSet " + goldSet->Path() + " may hold at most " + std::to_string(kMaxGold) +
                 " gold pieces, it has " + std::to_string(goldSet->ChildCount()));
        }
        for (int i = 0; i < goldSet->ChildCount(); ++i) {
            if (!goldSet->Child(i)->GetComponent<TestJump>()) {
                fail("gold piece " + goldSet->Child(i)->Path() + " (child " + std::to_string(i) +
                     " of goldSet) has no TestJump");
            }
        }
    }
    return ok;
}

void PlayerController::OnCreate() {
    if (!instance) instance = this;
    engine::Time::SetTargetFrameRate(kFrameRate);
    // The unchecked dereferences in OnFirstFrame, OnFrame, StartAnimation and ResetPlayer rest on
    // this flag; each of them returns at once while it is false.
    ready_ = CheckLayout();
    if (!ready_) {
        report_.Error("the player ant stays still until the scene is fixed");
        return;
    }
    engine::SceneObject& self = Object();
    pivot_ = self.Child(0);
    // Steering turns the pivot while the forward tilt sits on the model below it, so neither
    // rotation overwrites the other.
    model_ = self.Child(0)->Child(0);
    fallen_ = self.Child(1);
    babySet = self.Child(2);
    aura_ = self.Child(3);
    brood_ = babySet->GetComponent<BabyReset>();
    // The slots are made here but filled on the first frame; ResetPlayer skips those that are
    // still null if it runs earlier.
    goldTr.assign(static_cast<size_t>(goldSet->ChildCount()), nullptr);
    lean = self.GetComponent<TouchTranslate>();
    myBoxCol = self.GetComponent<engine::BoxCollider>();
    moveSpeed = kStartSpeed;
}

void PlayerController::OnFirstFrame() {
    if (!ready_) return;
    // Managers such as FeverManager set their `instance` in OnCreate, so looking them up on the
    // first frame does not depend on which object was created first.
    if (EventManager* events = Events()) {
        events->resetStage.Add(this, &PlayerController::ResetPlayer);
        events->nextStage.Add(this, &PlayerController::ResetPlayer);
    }
    // The stored value is inverted: 0 means haptics are on, and so does a missing key, while 1
    // turns them off.
    isHaptic = engine::Settings::Store().GetInt("IsHaptic", 0) == 0;
    rb = Object().GetComponent<engine::RigidBody>();
    // The two slots hold different things: slot 0 a world position, slot 1 a local scale.
    startTr[0] = rb->Object().Position();
    startTr[1] = Object().LocalScale();
    for (int i = 0; i < kBroodSize; ++i) babies[i] = babySet->Child(i)->GetComponent<BabyAnt>();
    for (size_t i = 0; i < goldTr.size(); ++i) {
        goldTr[i] = goldSet->Child(static_cast<int>(i));
        goldPos[i] = goldTr[i]->LocalPosition();
    }
    if (FeverManager* fever = Fever()) {
        fever->onFever.Add(this, &PlayerController::OnFeverPlayer);
        fever->offFever.Add(this, &PlayerController::OffFeverPlayer);
    }
    // One cap-change routine is kept ready. ObstacleStep starts it and puts a new one in its place
    // for the next obstacle.
    capTemp = ChangeCap();
    firstPlanePos = firstPlane->Position();
}

// ---- the run --------------------------------------------------------------------------------

float PlayerController::PointerX() const {
    return PointerInput().PointerPosition().x;
}

void PlayerController::SetAnchor(float x) {
    firstTouchPosX = x;
    // The flag, not a zero position, says whether an anchor exists, because 0 is also a valid
    // pointer x.
    hasTouchAnchor = true;
}

// Steers, straightens, clamps the sideways position and then moves forward, in that order. The two
// anchoring returns leave before the clamp and the forward move as well, so the ant stands still
// for that frame.
void PlayerController::OnFrame() {
    if (!ready_) return;
    engine::Input& input = PointerInput();
    engine::SceneObject& pivot = *pivot_;

    if (input.PointerHeld() && isLive) {
        const float x = input.PointerPosition().x;
        // A new press, or a press whose anchor was cleared, only anchors: no lean, no step.
        if (!isTouch) {
            // The release tween may still be turning the pivot to zero and would compete with the
            // new lean.
            twTemp.Kill();
            isTouch = true;
            SetAnchor(x);
            return;
        }
        // ResetPlayer clears the anchor but not `isTouch`, so a finger held down across a reset
        // arrives here and gets a new anchor.
        if (!hasTouchAnchor) {
            SetAnchor(x);
            return;
        }
        // `dirValue` still has the previous frame's sign, negative when the finger was right of
        // the anchor. Moving left from there, or right from the other side, counts as turning
        // back.
        const bool turnedBack = (dirTemp > x && dirValue < 0) || (dirTemp < x && dirValue > 0);
        // With the anchor at 100 and the finger coming back from 200 to 190, the anchor moves by
        // 72 to 172. The lean is then 1.8 degrees instead of 9, so a change of direction shows
        // almost at once.
        if (turnedBack) firstTouchPosX += (firstTouchPosX - x) * kCatchUp;
        dirValue = firstTouchPosX - x;
        // The anchor is dragged along behind a far finger: anchor 100 and finger 350 are 250
        // apart, so the anchor becomes 150. `dirValue` keeps the old distance, but only its sign
        // is used in the next frame.
        if (std::abs(dirValue) > kLeash) firstTouchPosX = dirValue > 0 ? x + kLeash : x - kLeash;
        addRotY = (x - firstTouchPosX) * kLeanPerPixel;
        // While ReserRotation's tween is straightening the pivot, `isRot` is false and the yaw is
        // not written, so the two do not fight over the rotation.
        if (isRot) {
            const float yaw = std::abs(addRotY) < kMaxLean ? addRotY
                              : addRotY > 0                ? kMaxLean
                                                           : -kMaxLean;
            pivot.SetLocalEulerAngles({0, yaw, 0});
        }
        dirTemp = x;
    }

    // This y is a quaternion component, not an angle; for a pure yaw it is 0 when the pivot is
    // straight. `isRotReset` keeps a second watch from starting while one is running.
    if (pivot.LocalRotation().y != 0 && !isRotReset) {
        isRotReset = true;
        StartRoutine(ReserRotation());
    }

    engine::Vec3 position = Object().Position();
    if (position.x > limitPos) {
        position.x = limitPos;
        Object().SetPosition(position);
    } else if (position.x < -limitPos) {
        position.x = -limitPos;
        Object().SetPosition(position);
    }

    // The lean turns the pivot child and not this object, so the object's own forward direction,
    // and with it the path, stays straight while the model leans.
    rb->Object().Translate({0, 0, moveSpeed * engine::Time::Delta()}, engine::Space::Self);

    if (input.PointerUp() && isLive) {
        firstTouchPosX = 0;
        hasTouchAnchor = false;
        // Clearing this makes the next press set its own anchor instead of measuring from the
        // finger's old place.
        isTouch = false;
        addRotY = 0;
        twTemp = engine::Tweens::LocalRotate(pivot, {0, 0, 0}, kReleaseStraightenSeconds)
                     .SetEase(engine::Ease::Linear);
    }
}

// Straightens the model once the finger has rested for a moment, and re-anchors under it.
engine::Routine PlayerController::ReserRotation() {
    const float x = PointerX();
    co_await engine::WaitSeconds{kRestSeconds};
    // The finger counts as resting only if its x is exactly the same after 0.05 s. Otherwise the
    // flag is released at the end, and OnFrame starts a new watch while the pivot is still turned.
    if (PointerX() == x && isRot) {
        isRot = false;
        resetTemp = engine::Tweens::LocalRotate(*pivot_, {0, 0, 0}, kRestStraightenSeconds)
                        .SetEase(engine::Ease::Linear)
                        .SetTarget(*this)
                        .OnComplete([this] {
                            isRot = true;
                            isRotReset = false;
                            // Without a new anchor under the finger, the old offset would snap the
                            // pivot back to its former lean in the next steering frame.
                            SetAnchor(PointerX());
                        });
        co_return;  // isRotReset stays set until the straightening completes
    }
    isRotReset = false;
}

void PlayerController::StartAnimation() {
    if (!ready_) return;
    antAni->SetBool("IsRun", true);
    lean->dragDirection = kRunDrag;
    // FailAnt switches this off, and ResetPlayer leaves it as it is, so it is the start of a run
    // that turns it on again.
    lean->isLive = true;
}

void PlayerController::PlaceWalls() {
    // The walls follow the road's current scale, so this must run after the road is resized. A
    // width of 1.5 puts them at x -0.75 and 0.75.
    const float width = greenPlane->LocalScale().x;
    sideWall[0]->SetLocalPosition({-0.5f * width, -0.3f, 749});
    sideWall[1]->SetLocalPosition({0.5f * width, -0.3f, 749});
}

// Brings the ant, its counters, the road and the gold back to level 1, for a retry and for the
// next stage alike. It may run after a fail, a merge or a finished stage, so it sets the values
// outright instead of undoing particular changes.
void PlayerController::ResetPlayer() {
    if (!ready_) return;
    if (LevelManager* levels = Levels()) levels->SetRoadOffset(kStartRoadTiling);
    antAni->Rebind();
    // FailAnt freezes the animator by setting its speed to 0.
    antAni->speed = 1;
    fallen_->SetActive(false);

    // The start is recorded before the first frame; an ant that never ran is still there.
    if (rb) {
        rb->Object().SetPosition(startTr[0]);
        Object().SetLocalScale(startTr[1]);
    }

    isLive = true;
    isRot = true;
    isEnd = false;
    // A straightening cut short before its completion callback would leave this set, and OnFrame
    // would then start no further watch.
    isRotReset = false;
    antLevel = 1;
    foodCnt = 0;
    goldCnt = 0;
    addRotY = 0;
    limitPos = kStartLimit;
    moveSpeed = kStartSpeed;
    // The bricks reserved for gold carried in a failed attempt already show as built after
    // the statue's reset; a new attempt starts with no reservation of its own.
    brickPosQue.clear();

    firstPlane->SetPosition(firstPlanePos);
    firstTouchPosX = 0;
    hasTouchAnchor = false;

    greenPlane->SetLocalScale(kStartRoad);
    PlaceWalls();

    // The pivot is straightened in world space first; the model's 20-degree tilt is then set
    // relative to it.
    pivot_->SetRotation(engine::Quat(1, 0, 0, 0));
    model_->SetLocalEulerAngles(kModelRest);
    model_->SetActive(true);
    model_->SetLocalScale({1, 1, 1});

    // Walking down and inserting each piece first restores the child order of the first frame.
    for (size_t i = goldTr.size(); i-- > 0;) {
        // The index is tested before it is lowered, so three pieces are visited as 2, 1, 0 and an
        // empty list is not entered, although the index is unsigned.
        engine::SceneObject* piece = goldTr[i].Get();
        if (!piece) continue;
        // The parent comes first because the local position and angles set below are measured from
        // it.
        piece->SetParent(goldSet.Get());
        piece->SetAsFirstSibling();
        piece->SetLocalPosition(goldPos[i]);
        piece->SetLocalEulerAngles(kGoldRest);
    }

    statue->SetLocalPosition(kStatueSunk);
    lean->dragDirection = {0, 0, 0};
    statue->Child(kStatueSwitchedChild)->SetActive(false);
    clearEffect->SetActive(false);
    // ObstacleStep switches the collider off when a follower takes over.
    myBoxCol->SetEnabled(true);
}

// ---- managers -------------------------------------------------------------------------------

AudioManager* PlayerController::Audio() {
    // This and the lookups below go through the static `instance` at each call and may give null,
    // so callers test the result and skip their step.
    return report_.Need(AudioManager::instance, NoManager("AudioManager"));
}
DeathAntSpawner* PlayerController::Spawner() {
    return report_.Need(DeathAntSpawner::instance, NoManager("DeathAntSpawner"));
}
EventManager* PlayerController::Events() {
    return report_.Need(EventManager::instance, NoManager("EventManager"));
}
FeverManager* PlayerController::Fever() {
    return report_.Need(FeverManager::instance, NoManager("FeverManager"));
}
FollowCam* PlayerController::Camera() {
    return report_.Need(FollowCam::instance, NoManager("FollowCam"));
}
LevelManager* PlayerController::Levels() {
    return report_.Need(LevelManager::instance, NoManager("LevelManager"));
}
StageManager* PlayerController::Stages() {
    return report_.Need(StageManager::instance, NoManager("StageManager"));
}
StatueManager* PlayerController::Statues() {
    return report_.Need(StatueManager::instance, NoManager("StatueManager"));
}
TimeInterstitialShower* PlayerController::Pacer() {
    return report_.Need(TimeInterstitialShower::instance, NoManager("TimeInterstitialShower"));
}
UIManager* PlayerController::Ui() {
    return report_.Need(UIManager::instance, NoManager("UIManager"));
}
WorkerManager* PlayerController::Workers() {
    return report_.Need(WorkerManager::instance, NoManager("WorkerManager"));
}
BabyReset* PlayerController::Brood() {
    // The brood comes from the player's own child, stored at creation, and not from a static
    // `instance`; it is null if the layout check failed.
    return brood_.Get();
}

void PlayerController::Haptic(engine::HapticImpact impact) {
    // Tested before the service is looked up, so a player who has haptics off causes no error
    // about a missing service.
    if (!isHaptic) return;
    auto* haptics = engine::Engine::Current().FindService<engine::Haptics>();
    if (!haptics) {
        report_.Error("there is no Haptics service, so every call to it is skipped");
        return;
    }
    switch (impact) {
        case engine::HapticImpact::Light:
            haptics->LightImpact();
            break;
        case engine::HapticImpact::Medium:
            haptics->MediumImpact();
            break;
        case engine::HapticImpact::Heavy:
            haptics->HeavyImpact();
            break;
    }
}
