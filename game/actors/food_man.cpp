/*
 * Moves one man through its round: standing, then chasing, running or being thrown. KillAnt and
 * RunMove start routines that move the object once per frame, while CollisionAnt stops them and
 * leaves the motion to physics and a tween. RunMove is called through the hub's giantLevel, joined
 * in OnEnable and left in OnDisable. The reset is split: OnDisable puts back the gold and halts
 * the body, OnEnable restores pose, pieces and collider. The static isTarget is shared, so one
 * man's catch ends all chases and any man's enabling permits them again.
 */
#include "game/actors/food_man.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/math/random.hpp"
#include "engine/physics/collider.hpp"
#include "game/stage/event_manager.hpp"

namespace {

// Running away: a fixed distance per rendered frame, turned back beyond the road edge.
constexpr float kMinRunSpeed = 1.3f;
constexpr float kMaxRunSpeed = 1.6f;
constexpr float kMaxRunHeading = 15.0f;
constexpr float kRoadEdgeX = 70.0f;
// The gold held up over the head while running.
constexpr engine::Vec3 kRunGoldPosition{0.03f, 0.352f, 0.257f};
constexpr engine::Vec3 kRunGoldEuler{0.0f, -90.0f, 30.0f};
constexpr float kRunGoldSeconds = 0.2f;

// Knocked away by the grown ant.
constexpr float kExplosionForce = 900.0f;
constexpr float kExplosionRadius = 300.0f;
constexpr float kExplosionUpwards = 40.0f;
constexpr engine::Vec3 kTumbleEuler{100.0f, 100.0f, 100.0f};
constexpr float kTumbleSeconds = 0.2f;
constexpr int kTumbleLoops = 6;

// Children of the man's object.
constexpr int kGoldHolderChild = 0;
constexpr int kFirstEffectChild = 2;
constexpr int kSecondEffectChild = 3;

}  // namespace

// Must run before the first OnEnable, which moves the man to startTr. The man's pose is stored in
// world space, the gold's relative to its parent at this moment.
void FoodMan::OnCreate() {
    startTr[0] = Object().Position();
    startTr[1] = Object().EulerAngles();
    if (gold) {
        startGoldTr[0] = gold->LocalPosition();
        startGoldTr[1] = gold->LocalEulerAngles();
    }
    myAnim = Object().GetComponent<engine::Animator>();
    rb = Object().GetComponent<engine::RigidBody>();
    col = Object().GetComponent<engine::CapsuleCollider>();
    CheckLayout();
}

void FoodMan::CheckLayout() {
    if (!myAnim) report_.Error("no Animator on this object");
    if (!rb) report_.Error("no RigidBody on this object");
    if (!col) report_.Error("no CapsuleCollider on this object");
    if (!goldParent) report_.Error("goldParent is not set");
    if (!gold) {
        report_.Error("gold is not set");
    } else if (goldCnt < 0 || goldCnt > gold->ChildCount()) {
        report_.Error("goldCnt " + std::to_string(goldCnt) + " does not fit the " +
                      std::to_string(gold->ChildCount()) + " gold pieces under " + gold->Path());
    }
    if (Object().ChildCount() <= kSecondEffectChild) {
        report_.Error(
            "needs child 0 (the gold holder) and children 2 and 3 (the knock-away effects); it "
            "has " +
            std::to_string(Object().ChildCount()) + " children");
    }
}

void FoodMan::ShowPieces(bool show) {
    if (!gold) return;
    // The smaller number wins: goldCnt 5 over 3 pieces touches children 0 to 2, and a zero or
    // negative goldCnt touches none.
    const int count = std::min(goldCnt, gold->ChildCount());
    for (int i = 0; i < count; ++i) gold->Child(i)->SetActive(show);
}

void FoodMan::KillAnt(engine::SceneObject* target) {
    targetTr = target;
    isKiller = true;
    if (myAnim) myAnim->SetBool("IsRun", true);
    // Hides the gold object itself, not its pieces. ShowPieces cannot undo that, so OnDisable
    // reactivates it.
    if (gold) gold->SetActive(false);
    StartRoutine(Tracking());
}

engine::Routine FoodMan::Tracking() {
    for (;;) {
        // Tested before moving, so a man takes no further step once the player has been caught. A
        // missing target does not end the loop; the man waits in place.
        if (!isTarget.Get()) {
            if (myAnim) myAnim->SetBool("IsRun", false);
            co_return;
        }
        // With a still target 10 units away and a 0.02 s frame the step is 0.2, then 0.196 from
        // 9.8: the approach slows as it closes.
        if (engine::SceneObject* target = targetTr.Get()) {
            const engine::Vec3 targetPosition = target->Position();
            Object().LookAt(targetPosition);
            // Closes a share of the remaining distance each frame: as fast as the distance
            // per second, measured in world space.
            Object().Translate((targetPosition - Object().Position()) * engine::Time::Delta(),
                               engine::Space::World);
        }
        co_await engine::NextFrame{};
    }
}

void FoodMan::RunMove() {
    // A repeated giantLevel signal must not start a second Run, which would move the man twice per
    // frame. OnEnable and OnDisable clear the flag.
    if (isRun) return;
    isRun = true;
    isKiller = false;
    if (myAnim) myAnim->SetBool("IsGiant", true);
    speed = engine::SharedRandom().Range(kMinRunSpeed, kMaxRunSpeed);
    dir = engine::SharedRandom().Range(-kMaxRunHeading, kMaxRunHeading);
    if (gold && goldParent) gold->SetParent(goldParent.Get(), true);
    StartRoutine(Run());
    if (gold) {
        goldMoveTw_ = engine::Tweens::LocalMove(*gold, kRunGoldPosition, kRunGoldSeconds)
                          .SetEase(engine::Ease::Linear);
        goldTurnTw_ = engine::Tweens::LocalRotate(*gold, kRunGoldEuler, kRunGoldSeconds,
                                                  engine::RotateMode::Fast)
                          .SetEase(engine::Ease::Linear);
    }
}

engine::Routine FoodMan::Run() {
    for (;;) {
        Object().SetLocalEulerAngles({0.0f, dir, 0.0f});
        // Mirrors the heading past the edge. At heading 15 and speed 1.6 a step shifts x by about
        // 0.41 (unscaled parent): from 69.9 the man reaches 70.31, turns to -15 and is back at
        // 69.9 after the next step, so the heading does not flip again.
        if (std::abs(Object().LocalPosition().x) > kRoadEdgeX) {
            dir = -dir;
            Object().SetLocalEulerAngles({0.0f, dir, 0.0f});
        }
        // Per rendered frame, not per second: the run-away ignores the time scale.
        Object().Translate({0.0f, 0.0f, speed}, engine::Space::Self);
        co_await engine::NextFrame{};
    }
}

void FoodMan::CollisionAnt(engine::Vec3 exPos) {
    // Run and Tracking write the pose every frame, so they have to end before the blast and the
    // tumble take over.
    StopAllRoutines();
    const engine::Vec3 position = Object().Position();
    if (col) col->SetEnabled(false);
    ShowPieces(false);
    for (int child : {kFirstEffectChild, kSecondEffectChild}) {
        if (engine::SceneObject* effect = Object().Child(child)) effect->SetActive(true);
    }
    // A kinematic body does not respond to forces, so it is released before the push. OnDisable
    // makes it kinematic again.
    if (rb) {
        rb->isKinematic = false;
        const engine::Vec3 blast{2.0f * (exPos.x - position.x), exPos.y, exPos.z};
        rb->AddExplosionForce(kExplosionForce, blast, kExplosionRadius, kExplosionUpwards);
    }
    // Each of the six plays turns the man by another (100, 100, 100): a 1.2 s tumble.
    engine::Tweens::LocalRotate(Object(), kTumbleEuler, kTumbleSeconds, engine::RotateMode::Fast)
        .SetEase(engine::Ease::Linear)
        .SetLoops(kTumbleLoops, engine::LoopType::Incremental);
}

void FoodMan::OnEnable() {
    ShowPieces(true);
    isTarget = true;
    isRun = false;
    if (myAnim) myAnim->Rebind();
    StopAllRoutines();
    Object().SetPosition(startTr[0]);
    Object().SetEulerAngles(startTr[1]);
    if (col) col->SetEnabled(true);
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance; it will not run away from the giant ant")) {
        hub->giantLevel.Add(this, &FoodMan::RunMove);
        // Remembers the hub that was joined, so OnDisable leaves that one even if
        // EventManager::instance has changed since.
        giantHub_ = hub;
    }
}

void FoodMan::OnDisable() {
    if (rb) {
        rb->isKinematic = true;
        rb->velocity = {0.0f, 0.0f, 0.0f};
        rb->angularVelocity = {0.0f, 0.0f, 0.0f};
    }
    if (engine::SceneObject* effect = Object().Child(kSecondEffectChild)) effect->SetActive(false);
    goldMoveTw_.Kill();
    goldTurnTw_.Kill();
    // Parent first, then pose: startGoldTr was measured under the original parent, and the same
    // numbers under goldParent would put the gold elsewhere.
    if (gold && !Object().IsDestroyed()) {
        if (engine::SceneObject* holder = Object().Child(kGoldHolderChild)) {
            gold->SetParent(holder, true);
        }
        gold->SetLocalPosition(startGoldTr[0]);
        gold->SetLocalEulerAngles(startGoldTr[1]);
        gold->SetActive(true);
    }
    isRun = false;
    isKiller = true;
    StopAllRoutines();
    if (EventManager* hub = giantHub_.Get()) hub->giantLevel.Remove(this, &FoodMan::RunMove);
    giantHub_.Reset();
}

void FoodMan::OnTriggerEnter(engine::Collider& other) {
    const engine::SceneObject& contact = other.Object();
    if (isKiller && contact.CompareTag("Player")) {
        if (myAnim) {
            myAnim->SetTrigger("IsAttack");
            myAnim->SetBool("IsRun", false);
        }
        // Every other chasing man ends its chase at its next step.
        isTarget = false;
        return;
    }
    if (contact.CompareTag("EndLine")) Object().SetActive(false);
}
