// The brood behind the player ant, its merge into the player and the three size levels; and
// the cap change, in which the last follower takes the ant's place after an obstacle hit.

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_settings.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace {

constexpr float kMergeSeconds = 0.3f;  // the brood shrinks into the player
constexpr engine::Vec3 kMergePoint{0, 1, 0};
// The merge squashes the ant's model (its pivot, child 0) flat and wide and lets it spring
// back, done as the slow motion of the growth begins.
constexpr engine::Vec3 kMergeSquash{1.3f, 0.7f, 1.3f};
constexpr float kMergeSquashSeconds = 0.15f;
constexpr int kMergeSquashPlays = 2;
constexpr float kGrowthDelaySeconds = 0.3f;
constexpr float kGrowthSeconds = 0.3f;  // scaled time, so about 1 s at the slow-motion scale
constexpr float kSlowMotion = 0.3f;

// Level 2: the run speeds up, the side limit and the road widen by a step.
constexpr float kLevelTwoSpeed = 55;
constexpr float kLevelTwoFeverSpeed = 65;
constexpr float kLevelTwoLimitStep = 20;
constexpr float kLevelTwoRoadStep = 45;

// Level 3, the giant ant: a side limit and a road of fixed sizes.
constexpr float kLevelThreeSpeed = 250;
constexpr float kLevelThreeLimit = 70;
constexpr float kLevelThreeRoad = 165;

// What a growth sets the same way at either level, with that level's values.
struct Growth {
    engine::Vec3 drag;  // the steering drag direction
    float scale;        // of the player object
    float shadowDistance;
    int roadTiling;
    float animSpeed;
    int camera;
};
constexpr Growth kLevelTwo{{20, 0, 0}, 8, 200, 75, 1.3f, 3};
constexpr Growth kLevelThree{{100, 0, 0}, 60, 1000, 25, 1.7f, 4};

// Cap change.
constexpr int kCapChecks = 4;
constexpr float kCapCheckSeconds = 0.05f;
constexpr float kCapSwapSeconds = 0.1f;

engine::RenderSettings& Render() {
    return engine::Engine::Current().GetService<engine::RenderSettings>();
}

}  // namespace

void PlayerController::OnBaby() {
    if (!ready_) return;
    for (int i = 0; i < kBroodSize && i < babySet->ChildCount(); ++i) {
        engine::SceneObject* follower = babySet->Child(i);
        if (follower->ActiveSelf()) continue;
        follower->SetActive(true);
        return;
    }
}

engine::Vec3 PlayerController::OffBaby() {
    if (!ready_) return {0, 0, 0};
    return TakeFirstFollower().value_or(engine::Vec3(0, 0, 0));
}

void PlayerController::MergeBaby() {
    if (!ready_) return;
    if (DeathAntSpawner* spawner = Spawner()) spawner->SizeLevelUp();
    Haptic(engine::HapticImpact::Light);
    if (AudioManager* audio = Audio()) audio->PlayMergeBaby();
    Squash();
    for (const engine::Ref<BabyAnt>& baby : babies) {
        if (!baby) continue;
        engine::SceneObject& follower = baby->Object();
        engine::Tweens::LocalMove(follower, kMergePoint, kMergeSeconds)
            .SetEase(engine::Ease::Linear);
        engine::Tweens::Scale(follower, 0.0f, kMergeSeconds).SetEase(engine::Ease::Linear);
    }
    if (antLevel == 1) {
        StartRoutine(SizeLevel_One());
        ++antLevel;
    } else if (antLevel == 2) {
        StartRoutine(SizeLevel_Two());
        ++antLevel;
    }
    BabyAnt::liveCnt = 0;
}

void PlayerController::Squash() {
    if (squashTw_.IsActive()) squashTw_.Kill();
    pivot_->SetLocalScale(engine::Vec3(1.0f));
    squashTw_ = engine::Tweens::Scale(*pivot_, kMergeSquash, kMergeSquashSeconds)
                    .SetEase(engine::Ease::OutQuad)
                    .SetLoops(kMergeSquashPlays, engine::LoopType::Yoyo)
                    .SetTarget(*this);
}

// Once the end line is crossed a growth still changes the ant's size and road, but does not
// set it running again: no speed, no steering drag, no run camera.
engine::Routine PlayerController::SizeLevel_One() {
    if (LevelManager* levels = Levels()) levels->SetFoodLevel(0, &Object());
    co_await engine::WaitSeconds{kGrowthDelaySeconds};

    engine::Vec3 plane = firstPlane->Position();
    plane.y -= 1;
    firstPlane->SetPosition(plane);
    if (!isEnd) moveSpeed = isFever ? kLevelTwoFeverSpeed : kLevelTwoSpeed;
    limitPos += kLevelTwoLimitStep;
    greenPlane->SetLocalScale(greenPlane->LocalScale() + engine::Vec3(kLevelTwoRoadStep, 0, 0));
    GrowTo(2);
}

engine::Routine PlayerController::SizeLevel_Two() {
    if (LevelManager* levels = Levels()) levels->SetFoodLevel(1, &Object());
    co_await engine::WaitSeconds{kGrowthDelaySeconds};

    engine::Vec3 plane = firstPlane->Position();
    plane.y = secondPlane->Position().y;
    firstPlane->SetPosition(plane);
    if (StatueManager* statues = Statues()) check = statues->GetStackCnt();
    if (!isEnd) moveSpeed = kLevelThreeSpeed;
    limitPos = kLevelThreeLimit;
    engine::Vec3 road = greenPlane->LocalScale();
    road.x = kLevelThreeRoad;
    greenPlane->SetLocalScale(road);
    GrowTo(3);
}

void PlayerController::GrowTo(int level) {
    const bool giant = level == 3;
    const Growth& growth = giant ? kLevelThree : kLevelTwo;
    PlaceWalls();
    if (!isEnd) {
        if (FollowCam* camera = Camera()) camera->SwapCamera(growth.camera);
    }
    effectPos->SetActive(true);
    if (!isEnd) lean->dragDirection = growth.drag;

    engine::Time::SetScale(kSlowMotion);
    Render().shadowDistance = growth.shadowDistance;
    if (LevelManager* levels = Levels()) levels->SetRoadOffset(growth.roadTiling);

    engine::Tweens::Scale(Object(), growth.scale, kGrowthSeconds)
        .SetEase(engine::Ease::OutQuad)
        .SetTarget(*this)
        .OnComplete([this, animSpeed = growth.animSpeed, giant] {
            antAni->speed = animSpeed;
            engine::Time::SetScale(1);
            foodCnt = 0;
            if (BabyReset* brood = Brood()) brood->OnOffBaby(true);
            if (!giant) return;
            if (EventManager* events = Events()) events->OnEventGiantLevel();
            if (UIManager* ui = Ui()) ui->OnOffBabyUI(false);
        });
    if (BabyReset* brood = Brood()) brood->ResetBaby();
}

// After an obstacle hit with followers: four checks 0.05 s apart that a follower is still
// there, then the last one shown shrinks away while the ant model pops back in its place.
engine::Routine PlayerController::ChangeCap() {
    int follower = 0;
    for (int checks = 0; checks < kCapChecks; ++checks) {
        co_await engine::WaitSeconds{kCapCheckSeconds};
        isSolo = !AnyFollowerShown();
        if (isSolo) FailAnt();
    }
    if (isSolo) co_return;

    for (int i = babySet->ChildCount() - 1; i >= 0; --i) {
        if (babySet->Child(i)->ActiveSelf()) {
            follower = i;
            break;
        }
    }
    if (engine::SceneObject* shrinking = babySet->Child(follower)) {
        engine::Tweens::Scale(*shrinking, 0.0f, kCapSwapSeconds)
            .SetEase(engine::Ease::Linear)
            .OnComplete([holder = babySet, follower] {
                if (!holder) return;
                if (engine::SceneObject* f = holder->Child(follower)) f->SetActive(false);
            });
    }
    model_->SetLocalScale({0, 0, 0});
    co_await engine::WaitSeconds{kCapSwapSeconds};

    model_->SetActive(true);
    engine::Tweens::Scale(*model_, 1.0f, kCapSwapSeconds).SetEase(engine::Ease::Linear);
    antAni->SetBool("IsRun", true);
    myBoxCol->SetEnabled(true);
}
