#include "game/actors/obstacle_rock.hpp"

#include "engine/core/scene_object.hpp"

void ObstacleRock::OnCreate() {
    myCol = Object().GetComponent<engine::BoxCollider>();
    if (!myCol) report_.Error("no BoxCollider on this object");
}

void ObstacleRock::OnEnable() {
    // Pieces carried away by workers come back, then the contact shape.
    for (int i = 0; i < Object().ChildCount(); ++i) Object().Child(i)->SetActive(true);
    if (myCol) myCol->SetEnabled(true);
}
