#pragma once
// A real engine for the physics tests, stepped one fixed step per frame, and helpers that build
// the pieces of a runner stage: static triggers (food, end lines) and kinematic movers (the ant
// and its followers), each carrying a behaviour that writes every trigger entry it receives
// into a shared log as "receiver<other".

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/physics.hpp"

namespace engine::test {

// A frame of exactly the fixed delta runs exactly one physics step.
inline constexpr float kStep = 0.02f;

using EntryLog = std::vector<std::string>;

class EntryRecorder : public Behaviour {
  public:
    EntryLog* log = nullptr;
    std::function<void(Collider& other)> onEnter;
    int entries = 0;

    void OnTriggerEnter(Collider& other) override {
        ++entries;
        if (log) log->push_back(Object().Name() + "<" + other.Object().Name());
        if (onEnter) onEnter(other);
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    // A box collider without a rigid body.
    SceneObject* Static(std::string name, Vec3 position, Vec3 size, bool trigger = true) {
        SceneObject* o = Recorded(std::move(name), position);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }
    // A kinematic body with a box collider.
    SceneObject* Mover(std::string name, Vec3 position, Vec3 size, bool trigger = false) {
        SceneObject* o = Recorded(std::move(name), position);
        o->AddComponent<RigidBody>()->isKinematic = true;
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return o;
    }
    SceneObject* Recorded(std::string name, Vec3 position, SceneObject* parent = nullptr) {
        SceneObject* o = engine.CreateObject(std::move(name), parent);
        o->SetPosition(position);
        o->AddComponent<EntryRecorder>()->log = &log;
        return o;
    }
    static EntryRecorder& Recorder(SceneObject* o) { return *o->GetComponent<EntryRecorder>(); }
    void Steps(int count) { engine.RunFrames(count, kStep); }
    PhysicsWorld& World() { return engine.GetService<PhysicsWorld>(); }

    Engine engine;
    EntryLog log;
};

}  // namespace engine::test
