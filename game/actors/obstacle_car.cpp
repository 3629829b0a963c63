#include "game/actors/obstacle_car.hpp"

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"

namespace {

constexpr float kSlideDistance = 30.0f;
constexpr float kSlideSeconds = 0.4f;

}  // namespace

void ObstacleCar::OnCreate() {
    myCar = Object().Child(0);
    if (!myCar) {
        report_.Error("needs the car as child 0; it has no children");
        return;
    }
    startPos = myCar->LocalPosition();
}

void ObstacleCar::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag("Player") || !isFirst) return;
    isFirst = false;
    if (!myCar) return;
    // Across the road, towards the side the car is not on (a car on the centre line goes
    // to the left).
    const engine::Vec3 position = myCar->Position();
    const engine::Vec3 offset{position.x < 0 ? kSlideDistance : -kSlideDistance, 0.0f, 0.0f};
    twTemp = engine::Tweens::Move(*myCar, position + offset, kSlideSeconds)
                 .SetEase(engine::Ease::OutSine);
}

void ObstacleCar::OnDisable() {
    isFirst = true;
    twTemp.Kill();
    if (myCar) myCar->SetLocalPosition(startPos);
}
