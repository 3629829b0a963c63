/*
 * Restores a brood of thirty child followers to a known hidden state. At creation each child's
 * local position and its BabyAnt are stored under the same index, which is also the child's index
 * in the holder, so the children must keep their order afterwards. On the first frame ResetBaby is
 * attached to both stage signals of EventManager.
 */
#include "game/followers/baby_reset.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/stage/event_manager.hpp"

void BabyReset::OnCreate() {
    engine::SceneObject& holder = Object();
    // Too few children is reported but not fatal: with 28, slots 0 to 27 are filled and the loop
    // stops at the first null child.
    if (holder.ChildCount() < kBroodSize) {
        report_.Error("the brood holder has " + std::to_string(holder.ChildCount()) +
                      " children; it needs " + std::to_string(kBroodSize) +
                      " followers, each with a BabyAnt");
    }
    for (int i = 0; i < kBroodSize; ++i) {
        engine::SceneObject* follower = holder.Child(i);
        if (!follower) break;
        startPos[i] = follower->LocalPosition();
        myBaby[i] = follower->GetComponent<BabyAnt>();
        if (!myBaby[i]) {
            report_.Error("child " + std::to_string(i) + " (" + follower->Path() +
                          ") has no BabyAnt");
        }
    }
}

void BabyReset::OnFirstFrame() {
    EventManager* hub = report_.Need(
        EventManager::instance, "no EventManager instance; the brood is not reset with the stage");
    if (!hub) return;
    hub->resetStage.Add(this, &BabyReset::ResetBaby);
    hub->nextStage.Add(this, &BabyReset::ResetBaby);
}

void BabyReset::ResetBaby() {
    engine::SceneObject& holder = Object();
    for (int i = 0; i < kBroodSize; ++i) {
        engine::SceneObject* follower = holder.Child(i);
        if (!follower) break;  // reported at creation
        follower->SetLocalPosition(startPos[i]);
        follower->SetLocalScale(engine::Vec3(0.0f));
        follower->SetRotation(engine::Quat(1, 0, 0, 0));
        follower->SetActive(false);
    }
    // The followers are hidden but their BabyAnt components are switched on again, because the
    // merge at the thirtieth food switches them off through OnOffBaby(false).
    OnOffBaby(true);
}

void BabyReset::OnOffBaby(bool isTrue) {
    for (const engine::Ref<BabyAnt>& baby : myBaby) {
        if (BabyAnt* b = baby.Get()) b->SetEnabled(isTrue);
    }
}
