/*
 * Runs one follower from creation to death. Creation caches the animator, the player's model
 * pivot, its controller and the follower's formation x; later callbacks rely on these and skip
 * work when one is missing. Enabling starts the pop-in and adds to the shared `liveCnt`, each
 * physics step copies the pivot's turn and holds x inside the road, and contacts either pass food
 * to the player or kill the follower. The death that brings `liveCnt` to zero also fails the run.
 */
#include "game/followers/baby_ant.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/player_controller.hpp"
#include "game/ui/ui_manager.hpp"

void BabyAnt::ParentDeath(bool isTrue) {
    if (engine::Animator* animator = report_.Need(anim, "no animator to set \"IsRun\" on")) {
        animator->SetBool("IsRun", isTrue);
    }
}

void BabyAnt::OnCreate() {
    // Follower layout: brood holder (child 2 of the player) / follower / pivot / model.
    engine::SceneObject& self = Object();
    engine::SceneObject* model = self.Child(0) ? self.Child(0)->Child(0) : nullptr;
    anim = model ? model->GetComponent<engine::Animator>() : nullptr;
    if (!anim) report_.Error("child 0 of child 0 needs an Animator (the follower's)");

    engine::SceneObject* holder = self.Parent();
    engine::SceneObject* playerObject = holder ? holder->Parent() : nullptr;
    if (!playerObject) {
        report_.Error("a follower must sit under the brood holder, child 2 of the player");
    } else {
        rotParent = playerObject->Child(0);
        player = playerObject->GetComponent<PlayerController>();
        if (!rotParent) {
            report_.Error("the player " + playerObject->Path() +
                          " has no child 0 (the model pivot the followers turn with)");
        }
        if (!player) {
            report_.Error("the player " + playerObject->Path() +
                          " (the follower's grandparent) has no PlayerController");
        }
    }
    // Taken before any physics step can shift x, so this stays the slot that KeepInsideRoad
    // returns to.
    startPosX = self.LocalPosition().x;
}

void BabyAnt::OnEnable() {
    // Pops in from whatever scale it has: zero after a reset or a death.
    babyTw = engine::Tweens::Scale(Object(), engine::Vec3(1.0f), kPopInSeconds)
                 .SetEase(engine::Ease::Linear)
                 .SetTarget(*this)
                 .OnComplete([this] { babyTw = {}; });
    // The pivot's scale multiplies the root's, and its tween runs 0.15 s longer, so the overshoot
    // is still visible once the root has reached full size.
    if (engine::SceneObject* pivot = Object().Child(0)) {
        // Only the model bounces: the follower's collider keeps the plain pop-in.
        pivot->SetLocalScale(engine::Vec3(kHatchPopFrom));
        hatchPopTw_ = engine::Tweens::Scale(*pivot, engine::Vec3(1.0f), kHatchPopSeconds)
                          .SetEase(engine::Ease::OutBack)
                          .SetTarget(*this);
    }
    liveCnt.Get() += 1;
}

void BabyAnt::OnDisable() {
    if (babyTw.IsActive()) babyTw.Kill();
    babyTw = {};
    if (hatchPopTw_.IsActive()) hatchPopTw_.Kill();
    hatchPopTw_ = {};
    // A killed tween leaves the pivot at a partial scale, so full size is restored by hand.
    if (engine::SceneObject* pivot = Object().Child(0)) pivot->SetLocalScale(engine::Vec3(1.0f));
}

void BabyAnt::OnPhysicsStep() {
    if (!isGoal) return;
    engine::SceneObject* pivot = rotParent.Get();
    engine::SceneObject* holder = Object().Parent();
    engine::SceneObject* playerObject = holder ? holder->Parent() : nullptr;
    if (!pivot || !playerObject) return;  // reported at creation
    PlayerController* limits = report_.Need(PlayerController::instance,
                                            "no PlayerController instance to read limitPos from");
    if (!limits) return;

    // The brood holder is a sibling of the pivot, not its child, so the turn has to be copied.
    Object().SetRotation(pivot->Rotation());
    KeepInsideRoad(playerObject->Position().x, limits->limitPos);
}

// With limit 0.6, the player at x 0.5 and a slot 0.3 further right, the slot lands at 0.8 and the
// follower is held at 0.6; once the player is back at 0.2, the slot gives 0.5 and is kept.
void BabyAnt::KeepInsideRoad(float playerX, float limit) {
    engine::SceneObject& self = Object();
    // Only the edge on the player's side is held; mirrored for the left half.
    const float side = playerX >= 0 ? 1.0f : -1.0f;
    auto inside = [&] { return side * self.Position().x <= limit; };

    if (inside()) {
        engine::Vec3 local = self.LocalPosition();
        local.x = startPosX;
        self.SetLocalPosition(local);
        // The slot itself may lie past the edge, so it is tested again before being accepted.
        if (inside()) return;
    }
    engine::Vec3 world = self.Position();
    world.x = side * limit;
    self.SetPosition(world);
}

void BabyAnt::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& otherObject = other.Object();
    if (otherObject.CompareTag("Obstacle") && !isFever) DieOnObstacle();

    if (otherObject.CompareTag("Food1") || otherObject.CompareTag("Food2")) {
        // Hidden here because CollisionFood, unlike the player's own FoodStep, does not hide the
        // item.
        otherObject.SetActive(false);
        if (PlayerController* owner =
                report_.Need(player, "no PlayerController to hand the food to")) {
            owner->CollisionFood(other);
        }
    }
}

void BabyAnt::DieOnObstacle() {
    engine::SceneObject& self = Object();
    self.SetLocalScale(engine::Vec3(0.0f));
    if (DeathAntSpawner* spawner = report_.Need(
            DeathAntSpawner::instance, "no DeathAntSpawner instance; no dead ant is left")) {
        spawner->SpawnAnt(&self);
    }
    liveCnt.Get() -= 1;
    if (liveCnt == 0) {
        // LastBabyFail first stops a running cap change, then fails the ant unless it is already
        // dead or past the end line.
        if (PlayerController* lead = report_.Need(PlayerController::instance,
                                                  "no PlayerController instance to fail the run")) {
            lead->LastBabyFail();
        }
        if (UIManager* hud =
                report_.Need(UIManager::instance, "no UIManager instance to show \"0/30\"")) {
            hud->LastBabuCnt();
        }
    }
    // Triggers OnDisable, which kills a pop-in still running before it can scale the follower up
    // from zero again.
    self.SetActive(false);
}
