#pragma once
// A headless engine with the event hub, the ant (a "Player" trigger) and helpers that build
// road actors the way the game's scene holds them. Objects are built under an inactive root
// and then shown, so every creation moment sees its fields set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/math/random.hpp"
#include "engine/math/rotation.hpp"
#include "engine/physics/physics.hpp"
#include "game/stage/event_manager.hpp"

namespace actors_test {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr float kNear = 1e-4f;

// Frames of 1/60 s in a whole number of seconds (or tenths of one).
inline int Frames(double seconds) {
    return static_cast<int>(seconds * 60.0 + 0.5);
}

inline void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = kNear) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The same rotation, whichever sign its quaternion carries.
inline void ExpectSameRotation(engine::Quat actual, engine::Quat expected) {
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, 1e-5f);
}

class ActorsTest : public ::testing::Test {
  protected:
    ActorsTest() {
        engine::Log::SetStderrEnabled(false);
        engine::SharedRandom().Seed(0x0a11);
        hub = e.CreateObject("Events")->AddComponent<EventManager>();
        ant = e.CreateObject("Ant");
        ant->SetTag("Player");
        antCol = ant->AddComponent<engine::BoxCollider>();
        antCol->isTrigger = true;
        ant->AddComponent<engine::RigidBody>()->isKinematic = true;
        // Far below the road, so that physics never meets them; tests hand their contacts over.
        endLine = e.CreateObject("EndLine");
        endLine->SetPosition({0, -1000, 0});
        endLine->SetTag("EndLine");
        endLineCol = endLine->AddComponent<engine::BoxCollider>();
        endLineCol->isTrigger = true;
        stranger = e.CreateObject("Stranger");
        stranger->SetPosition({0, -1000, 0});
        stranger->SetTag("Obstacle");
        strangerCol = stranger->AddComponent<engine::BoxCollider>();
    }
    ~ActorsTest() override { engine::Log::SetStderrEnabled(true); }

    // A root that stays hidden until Show(): fields are set before the creation moments run.
    engine::SceneObject* HiddenRoot(const std::string& name) {
        engine::SceneObject* root = e.CreateObject(name);
        root->SetActive(false);
        return root;
    }
    static void Show(engine::SceneObject* root) { root->SetActive(true); }

    engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name,
                               engine::Vec3 localPosition = {0, 0, 0}) {
        engine::SceneObject* child = e.CreateObject(name, parent);
        child->SetLocalPosition(localPosition);
        return child;
    }

    static engine::Animator* AddAnimator(engine::SceneObject* o,
                                         std::vector<engine::AnimatorParameter> parameters) {
        auto* animator = o->AddComponent<engine::Animator>();
        animator->parameters = std::move(parameters);
        return animator;
    }

    void Step(int frames = 1) { e.RunFrames(frames, kFrame); }

    engine::LogCapture log;
    engine::Engine e;
    EventManager* hub = nullptr;
    engine::SceneObject* ant = nullptr;
    engine::BoxCollider* antCol = nullptr;
    engine::SceneObject* endLine = nullptr;
    engine::BoxCollider* endLineCol = nullptr;
    engine::SceneObject* stranger = nullptr;
    engine::BoxCollider* strangerCol = nullptr;
};

// True if an error of the log names the object and contains `part`.
inline bool HasErrorAbout(const engine::LogCapture& log, const engine::SceneObject& object,
                          const std::string& part) {
    for (const std::string& text : log.Texts(engine::LogLevel::Error)) {
        if (text.find(object.Path()) != std::string::npos && text.find(part) != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace actors_test
