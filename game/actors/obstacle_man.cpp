/*
 * Waits for the hub's startMove signal, then starts the man's animation after its own delay and,
 * for a golfer, launches the ball. OnCreate records the rest poses that OnEnable writes back, so
 * it has to run first. OnEnable also joins startMove, and OnDisable leaves the same hub through
 * moveHub_. The kind chosen in the scene decides which parts are recorded, checked and reset; a
 * walker has only its animator.
 */
#include "game/actors/obstacle_man.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "game/stage/event_manager.hpp"

namespace {

constexpr int kGolfBallChild = 2;
constexpr int kBallEffectChild = 0;
// The ball's flight along the world z axis: two plays of the same distance.
constexpr float kFlightEndForward = 0.015f;
constexpr float kFlightEndMirrored = 0.045f;
constexpr float kFlightSeconds = 5.0f;
constexpr int kFlightLoops = 2;
// Its spin about its own x axis: 40 turns of 0.6 s.
constexpr engine::Vec3 kSpinTurn{360.0f, 0.0f, 0.0f};
constexpr float kSpinSeconds = 0.6f;
constexpr int kSpinLoops = 40;

}  // namespace

void ObstacleMan::OnCreate() {
    anim = Object().GetComponent<engine::Animator>();
    if (myType == Type::Golf) {
        golfBall = Object().Child(kGolfBallChild);
        if (golfBall) golfPos = golfBall->LocalPosition();
    } else if (myType == Type::Hammer) {
        for (size_t i = 0; i < shoulders.size(); ++i) {
            if (shoulders[i]) shoulderRot[i] = shoulders[i]->LocalRotation();
        }
    }
    CheckLayout();
}

void ObstacleMan::CheckLayout() {
    if (!anim) report_.Error("no Animator on this object");
    if (myType == Type::Golf) {
        if (!golfBall) {
            report_.Error("a golfer needs its ball as child 2; it has " +
                          std::to_string(Object().ChildCount()) + " children");
        } else if (!golfBall->Child(kBallEffectChild)) {
            report_.Error("the golf ball " + golfBall->Path() + " needs its hit effect as child 0");
        }
    } else if (myType == Type::Hammer) {
        for (size_t i = 0; i < shoulders.size(); ++i) {
            if (!shoulders[i]) report_.Error("shoulders[" + std::to_string(i) + "] is not set");
        }
    }
}

void ObstacleMan::OnEnable() {
    if (myType == Type::Golf) {
        // The position comes from the copy made in OnCreate, while the rotation goes to a fixed
        // value, which discards any turn the spin left behind.
        if (golfBall) {
            golfBall->SetLocalPosition(golfPos);
            golfBall->SetLocalRotation(engine::Quat(1, 0, 0, 0));
        }
    } else if (myType == Type::Hammer) {
        for (size_t i = 0; i < shoulders.size(); ++i) {
            if (shoulders[i]) shoulders[i]->SetLocalRotation(shoulderRot[i]);
        }
    }
    if (anim) anim->Rebind();
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance; it will not move when the run starts")) {
        hub->startMove.Add(this, &ObstacleMan::MoveObstacleMan);
        moveHub_ = hub;
    }
}

void ObstacleMan::OnDisable() {
    // A tween left running would go on writing the ball's pose over the one OnEnable restores.
    if (myType == Type::Golf) {
        golfTw[0].Kill();
        golfTw[1].Kill();
    }
    if (EventManager* hub = moveHub_.Get()) {
        hub->startMove.Remove(this, &ObstacleMan::MoveObstacleMan);
    }
    moveHub_.Reset();
}

void ObstacleMan::MoveObstacleMan() {
    StartRoutine(MoveDelay());
}

engine::Routine ObstacleMan::MoveDelay() {
    // The two waits add up: with delay 2 the animation starts 2 s after the signal and the ball
    // leaves at 3.4 s. Walkers and hammer men finish after the first wait.
    co_await engine::WaitSeconds{delay};
    if (anim) anim->SetBool("IsMove", true);
    if (myType != Type::Golf) co_return;

    co_await engine::WaitSeconds{kSwingSeconds};
    if (!golfBall) co_return;
    if (engine::SceneObject* effect = golfBall->Child(kBallEffectChild)) effect->SetActive(true);
    // The end point depends on whether the man is mirrored along z.
    const float flightEnd = Object().LocalScale().z > 0 ? kFlightEndForward : kFlightEndMirrored;
    // flightEnd is a coordinate, not a distance. Incremental looping repeats the first play's
    // shift from where it ended, so a ball starting at z 10 with end 0.015 moves 9.985 twice, in
    // 10 s altogether.
    golfTw[0] = engine::Tweens::MoveZ(*golfBall, flightEnd, kFlightSeconds)
                    .SetEase(engine::Ease::Linear)
                    .SetLoops(kFlightLoops, engine::LoopType::Incremental);
    // The spin lasts 40 times 0.6 s, or 24 s, so it outlives the 10 s flight unless OnDisable
    // kills it first.
    golfTw[1] = engine::Tweens::LocalRotate(*golfBall, kSpinTurn, kSpinSeconds,
                                            engine::RotateMode::LocalAxisAdd)
                    .SetEase(engine::Ease::Linear)
                    .SetLoops(kSpinLoops, engine::LoopType::Incremental);
}
