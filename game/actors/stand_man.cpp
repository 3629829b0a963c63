/*
 * Switches off its parent object when something tagged Player enters the trigger; a missing parent
 * is reported at creation and then ignored.
 */
#include "game/actors/stand_man.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"

void StandMan::OnCreate() {
    if (!Object().Parent()) report_.Error("needs a parent object: the group it removes");
}

void StandMan::OnTriggerEnter(engine::Collider& other) {
    if (!other.Object().CompareTag("Player")) return;
    if (engine::SceneObject* group = Object().Parent()) group->SetActive(false);
}
