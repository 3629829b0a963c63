#include "game/actors/other_tween.hpp"

#include "engine/core/scene_object.hpp"

void OtherTween::OnEnable() {
    startPos = Object().LocalPosition();
    // There and back for as long as the object is shown.
    myTween = engine::Tweens::LocalMove(Object(), targetPos, duration)
                  .SetEase(myEase)
                  .SetLoops(-1, engine::LoopType::Yoyo);
}

void OtherTween::OnDisable() {
    myTween.Kill();
    Object().SetLocalPosition(startPos);
}
