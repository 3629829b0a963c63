// What happens when the player ant's contact volume enters a trigger: food, obstacles, food
// men, death zones, fever ants, rocks and the end line; and the fail path.

#include <algorithm>
#include <vector>

#include "engine/physics/physics.hpp"
#include "game/actors/food_man.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/worker_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"

namespace {

constexpr engine::Vec3 kDeathZoneHalfExtents{400, 400, 400};
constexpr int kFoodManLayer = 9;
constexpr float kGoldPopScale = 0.7f;
constexpr float kGoldPopSeconds = 0.2f;
constexpr float kKnockBackDistance = 20;  // the food man flies from a point behind the ant
// Interstitials at a fail are offered from the fourth stage on.
constexpr int kFailAdFromStage = 4;

}  // namespace

// The rows are tested in order; the first that holds handles the contact.
void PlayerController::OnTriggerEnter(engine::Collider& other) {
    if (!ready_) return;
    engine::SceneObject& o = other.Object();
    if (o.CompareTag("Food1")) {
        FoodStep(other, 1);
    } else if (o.CompareTag("Food2")) {
        FoodStep(other, 2);
    } else if (o.CompareTag("Obstacle") && isLive && antLevel <= 2 && !isFever) {
        ObstacleStep();
    } else if (o.CompareTag("EndLine") && !isEnd) {
        EndLineStep(other);
    } else if (FoodMan* man = o.GetComponent<FoodMan>()) {
        // A food man fells an ant below the giant size, in fever or not.
        if (antLevel < 3) {
            FailAnt();
        } else {
            GoldStep(*man);
        }
    } else if (o.CompareTag("DeathZone") && antLevel < 3) {
        DeathZoneStep();
    } else if (o.CompareTag("FeverAnt")) {
        o.SetActive(false);
        if (FeverManager* fever = Fever()) fever->OnFeverMode();
    } else if (o.CompareTag("Rock")) {
        RockStep(other);
    }
}

void PlayerController::FoodStep(engine::Collider& food, int level) {
    if (AudioManager* audio = Audio()) audio->PlayGetItem();
    food.Object().SetActive(false);
    Haptic(engine::HapticImpact::Light);
    CountFood(level);
}

// Food of the ant's own level shows one more follower; the thirtieth merges the brood.
void PlayerController::CountFood(int level) {
    if (foodCnt >= kBroodSize || antLevel != level) return;
    if (UIManager* ui = Ui()) ui->AddFillAmount();
    OnBaby();
    ++foodCnt;
    if (foodCnt == kBroodSize && antLevel <= 2) {
        if (BabyReset* brood = Brood()) brood->OnOffBaby(false);
        MergeBaby();
        if (UIManager* ui = Ui()) ui->FullFillAmount();
    }
}

void PlayerController::CollisionFood(engine::Collider& other) {
    if (!ready_) return;
    if (AudioManager* audio = Audio()) audio->PlayGetItem();
    int level = 0;
    if (other.Object().CompareTag("Food1")) {
        level = 1;
    } else if (other.Object().CompareTag("Food2")) {
        level = 2;
    } else {
        return;
    }
    Haptic(engine::HapticImpact::Light);
    CountFood(level);
}

bool PlayerController::AnyFollowerShown() const {
    for (engine::SceneObject* follower : babySet->Children()) {
        if (follower->ActiveSelf()) return true;
    }
    return false;
}

// With a follower left, the last follower takes the ant's place (the cap change); without
// one the ant dies.
void PlayerController::ObstacleStep() {
    isSolo = !AnyFollowerShown();
    if (isSolo) {
        FailAnt();
        return;
    }
    myBoxCol->SetEnabled(false);
    if (DeathAntSpawner* spawner = Spawner()) spawner->SpawnAnt(&Object());
    model_->SetActive(false);
    runningCap_ = StartRoutine(capTemp);
    capTemp = ChangeCap();
}

// A giant ant beats a food man: one statue brick is reserved per gold piece it carried.
void PlayerController::GoldStep(FoodMan& man) {
    Haptic(engine::HapticImpact::Medium);
    if (AudioManager* audio = Audio()) audio->PlayGetItem();
    for (int i = 0; i < man.goldCnt; ++i) {
        engine::SceneObject* piece = goldSet->Child(goldCnt);
        if (!piece) {
            report_.Error("food man " + man.Object().Path() + " brings gold piece " +
                          std::to_string(goldCnt + 1) + " but goldSet " + goldSet->Path() +
                          " holds only " + std::to_string(goldSet->ChildCount()) +
                          "; the rest of its gold is dropped");
            break;
        }
        if (StatueManager* statues = Statues()) brickPosQue.push_back(statues->BrickOrder());
        piece->SetActive(true);
        engine::Tweens::Scale(*piece, kGoldPopScale, kGoldPopSeconds)
            .SetEase(engine::Ease::OutBack);
        ++goldCnt;
    }
    man.CollisionAnt(Object().Position() - kKnockBackDistance * engine::Vec3(0, 0, 1));
}

// Fever ends, and every food man around the ant comes for it.
void PlayerController::DeathZoneStep() {
    if (FeverManager* fever = Fever()) fever->OffFeverMode();
    std::vector<engine::Collider*> found;
    engine::Physics::OverlapBox(Object().Position(), kDeathZoneHalfExtents,
                                engine::Quat(1, 0, 0, 0), engine::Physics::LayerMask(kFoodManLayer),
                                found);
    // KillAnt may change the world; hold the men by checked reference.
    std::vector<engine::Ref<FoodMan>> men;
    for (engine::Collider* collider : found) {
        if (FoodMan* man = collider->Object().GetComponent<FoodMan>()) men.emplace_back(man);
    }
    for (const engine::Ref<FoodMan>& man : men) {
        if (man) man->KillAnt(&Object());
    }
}

std::optional<engine::Vec3> PlayerController::TakeFirstFollower() {
    for (int i = 0; i < kBroodSize && i < babySet->ChildCount(); ++i) {
        engine::SceneObject* follower = babySet->Child(i);
        if (!follower->ActiveSelf()) continue;
        follower->SetActive(false);
        follower->SetLocalScale({0, 0, 0});
        return follower->Position();
    }
    return std::nullopt;
}

// One follower per rock part becomes a worker that carries the part away.
void PlayerController::RockStep(engine::Collider& rock) {
    engine::SceneObject& parts = rock.Object();
    auto* box = dynamic_cast<engine::BoxCollider*>(&rock);
    if (!box) box = parts.GetComponent<engine::BoxCollider>();
    if (box) box->SetEnabled(false);
    const int n = std::min(foodCnt, parts.ChildCount());
    for (int i = 0; i < n; ++i) {
        const std::optional<engine::Vec3> from = TakeFirstFollower();
        if (!from) break;  // the count ran ahead of the followers shown: no worker from nowhere
        if (WorkerManager* workers = Workers()) workers->OnWork(*from, parts.Child(i));
        if (UIManager* ui = Ui()) ui->SubFillAmount();
        --foodCnt;
    }
}

void PlayerController::FailAnt() {
    if (!ready_) return;
    // One death is one death: a dead ant, or one past the end line, cannot fail again.
    if (!isLive || isEnd) return;
    Haptic(engine::HapticImpact::Heavy);
    if (StageManager* stages = Stages(); stages && stages->GetFBStageLevel() >= kFailAdFromStage) {
        if (TimeInterstitialShower* pacer = Pacer()) pacer->CheckTimeAndShowInterstitial("IS");
    }
    lean->isLive = false;
    if (DeathAntSpawner* spawner = Spawner()) spawner->SpawnAnt(&Object());
    if (EventManager* events = Events()) events->OnParentDeath();
    moveSpeed = 0;
    antAni->speed = 0;
    model_->SetActive(false);
    isLive = false;
    fallen_->SetActive(true);
    lean->dragDirection = {0, 0, 0};
    SetEnabled(false);
    for (const engine::Ref<BabyAnt>& baby : babies) {
        if (baby && baby->Object().ActiveSelf()) baby->ParentDeath(false);
    }
    if (UIManager* ui = Ui()) ui->FailFade();
}

void PlayerController::LastBabyFail() {
    if (!ready_) return;
    StopRoutine(runningCap_);
    FailAnt();
}

void PlayerController::DownCount() {
    if (UIManager* ui = Ui()) ui->SubFillAmount();
    --foodCnt;
}
