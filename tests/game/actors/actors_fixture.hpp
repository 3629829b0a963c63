#pragma once
// A headless engine with the event hub, the ant (a "Player" trigger) and two contacts far off
// the road that tests hand over by hand: the end line and a stranger (an "Obstacle" that is
// not the ant). Road actors are built under a hidden root and then shown, so every creation
// moment sees its fields set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/random.hpp"
#include "engine/math/rotation.hpp"
#include "engine/physics/physics.hpp"
#include "game/stage/event_manager.hpp"
#include "tests/game/support/game_test.hpp"

namespace actors_test {

using game_test::AddAnimator;
using game_test::ExpectNear;
using game_test::ExpectSameRotation;
using game_test::FramesFor;
using game_test::kFrame;
using game_test::kNear;
using game_test::Logged;

class ActorsTest : public game_test::GameTest {
  protected:
    ActorsTest() {
        engine::SharedRandom().Seed(0x0a11);
        hub = make_.With<EventManager>("Events");
        ant = make_.Object("Ant");
        ant->SetTag("Player");
        antCol = ant->AddComponent<engine::BoxCollider>();
        antCol->isTrigger = true;
        ant->AddComponent<engine::RigidBody>()->isKinematic = true;
        // Far below the road, so that physics never meets them.
        endLineCol = make_.Trigger("EndLine", {0, -1000, 0});
        endLine = &endLineCol->Object();
        stranger = make_.Object("Stranger");
        stranger->SetPosition({0, -1000, 0});
        stranger->SetTag("Obstacle");
        strangerCol = stranger->AddComponent<engine::BoxCollider>();
    }

    EventManager* hub = nullptr;
    engine::SceneObject* ant = nullptr;
    engine::BoxCollider* antCol = nullptr;
    engine::SceneObject* endLine = nullptr;
    engine::BoxCollider* endLineCol = nullptr;
    engine::SceneObject* stranger = nullptr;
    engine::BoxCollider* strangerCol = nullptr;
};

}  // namespace actors_test
