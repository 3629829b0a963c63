/*
 * Stores the local rest place once at creation, so every enabling lifts the object and then tweens
 * it down to that same place.
 */
#include "game/actors/crown_tween.hpp"

#include "engine/core/scene_object.hpp"

void CrownTween::OnCreate() {
    startPos = Object().LocalPosition();
}

void CrownTween::OnEnable() {
    Object().SetLocalPosition(Object().LocalPosition() + engine::Vec3(0.0f, kDropHeight, 0.0f));
    crownTween =
        engine::Tweens::LocalMove(Object(), startPos, kDropSeconds).SetEase(engine::Ease::InSine);
}

void CrownTween::OnDisable() {
    crownTween.Kill();
}
