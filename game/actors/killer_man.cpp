#include "game/actors/killer_man.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/collider.hpp"

namespace {

// The killer a check starts: the KillerMan on the check's parent object.
KillerMan* KillerAbove(const engine::SceneObject& check) {
    engine::SceneObject* parent = check.Parent();
    return parent ? parent->GetComponent<KillerMan>() : nullptr;
}

}  // namespace

void KillerMan::OnCreate() {
    if (myType == Type::Check && !KillerAbove(Object())) {
        report_.Error("a check must be a direct child of an object with a KillerMan");
    }
}

void KillerMan::StartTracking(engine::SceneObject* target) {
    targetTr = target;
    StartRoutine(Tracking());
}

engine::Routine KillerMan::Tracking() {
    co_await engine::NextFrame{};
    for (;;) {
        if (engine::SceneObject* target = targetTr.Get()) {
            // A share of the remaining distance each frame, in world space; no turning.
            const engine::Vec3 toTarget = target->Position() - Object().Position();
            Object().Translate(toTarget * engine::Time::Delta(), engine::Space::World);
        }
        co_await engine::NextFrame{};
    }
}

void KillerMan::OnTriggerEnter(engine::Collider& other) {
    // Contacts reach disabled behaviours too: a check that has fired stays quiet.
    if (myType != Type::Check || !Enabled() || !other.Object().CompareTag("Player")) return;
    if (KillerMan* killer = KillerAbove(Object())) killer->StartTracking(&other.Object());
    SetEnabled(false);
}
