// The end of the stage: the ant is carried to the statue stand, its gold jumps onto the
// bricks reserved when the gold was won, and the clear is saved. Also the fever listeners.

#include "engine/core/engine.hpp"
#include "engine/render/render_settings.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/test_jump.hpp"
#include "game/ui/audio_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/time_interstitial_shower.hpp"

namespace {

constexpr float kToStatueSeconds = 0.75f;
constexpr float kPastTheLine = 120;  // the ant stops this far beyond the end line
constexpr int kEndCamera = 5;
constexpr float kStartDelaySeconds = 0.5f;
constexpr float kPieceSeconds = 0.1f;
constexpr float kCelebrationDelaySeconds = 1;
constexpr float kNextStatueDelaySeconds = 2;
constexpr float kAfterLastPieceSeconds = 0.9f;
constexpr float kSaveToClearSeconds = 0.1f;
// End-of-stage interstitials are offered from the third stage on.
constexpr int kEndAdFromStage = 3;
constexpr float kDanceTurnSeconds = 0.2f;
constexpr float kFeverSpeed = 3.5f;

}  // namespace

void PlayerController::EndLineStep(engine::Collider& line) {
    if (FeverManager* fever = Fever()) fever->OffFeverMode();
    resetTemp.Kill();  // without completing: steering stays off from here
    lean->dragDirection = {0, 0, 0};
    isRot = false;
    isEnd = true;
    if (LevelManager* levels = Levels()) levels->SetFoodLevel(2, &Object());
    moveSpeed = 0;

    statue->Child(statue->ChildCount() - 1)->SetActive(true);
    engine::Tweens::LocalMove(*statue, {0, 0, 0}, kToStatueSeconds)
        .SetEase(engine::Ease::OutQuad)
        .OnComplete(
            [] { engine::Engine::Current().GetService<engine::RenderSettings>().fogDensity = 0; });

    const float lineZ = line.Object().Position().z;
    engine::Tweens::Move(Object(), {0, 0, lineZ + kPastTheLine}, kToStatueSeconds)
        .SetTarget(*this)
        .OnComplete([this] {
            antAni->SetBool("IsRun", false);
            StartRoutine(EndDelay());
            if (UIManager* ui = Ui()) ui->OnOffGoldUI(true);
        });

    if (FollowCam* camera = Camera()) camera->SwapCamera(kEndCamera);
}

// Piece `index` of goldSet jumps onto the next reserved brick. Pieces leave goldSet from the
// highest index down, so the indices of those still waiting stay valid.
void PlayerController::SendPiece(int index) {
    engine::SceneObject* piece = goldSet->Child(index);
    if (!piece) {
        report_.Error("goldSet has no gold piece " + std::to_string(index) + " to stack");
        return;
    }
    piece->SetParent(&Object());
    if (brickPosQue.empty()) {
        report_.Error("gold piece " + piece->Path() + " has no reserved statue brick to jump onto");
        return;
    }
    const engine::Ref<engine::SceneObject> brick = brickPosQue.front();
    brickPosQue.pop_front();
    if (!brick) {
        report_.Error("the statue brick reserved for gold piece " + piece->Path() + " is gone");
        return;
    }
    piece->GetComponent<TestJump>()->StackBrick(brick.Get());
}

// g gold pieces against the c bricks the statue still lacked when the ant became a giant.
engine::Routine PlayerController::EndDelay() {
    co_await engine::WaitSeconds{kStartDelaySeconds};
    if (StageManager* stages = Stages(); stages && stages->GetFBStageLevel() >= kEndAdFromStage) {
        if (TimeInterstitialShower* pacer = Pacer()) pacer->CheckTimeAndShowInterstitial("IS");
    }
    const int g = goldCnt;
    const int c = check;
    if (c < g) {
        // The gold finishes this statue and starts the next one.
        for (int i = g - 1; i >= g - c; --i) {
            SendPiece(i);
            co_await engine::WaitSeconds{kPieceSeconds};
        }
        co_await engine::WaitSeconds{kCelebrationDelaySeconds};
        if (UIManager* ui = Ui()) ui->CompleteBuild();
        if (AudioManager* audio = Audio()) audio->PlayClearCheer();
        BuildDance();
        clearEffect->SetActive(true);
        if (StatueManager* statues = Statues()) statues->BuildComplete(false);
        co_await engine::WaitSeconds{kNextStatueDelaySeconds};
        for (int i = g - c - 1; i >= 0; --i) {
            SendPiece(i);
            co_await engine::WaitSeconds{kPieceSeconds};
        }
        co_await engine::WaitSeconds{kAfterLastPieceSeconds};
        if (UIManager* ui = Ui()) ui->SetGoldFill();
    } else {
        for (int i = g - 1; i >= 0; --i) {
            SendPiece(i);
            co_await engine::WaitSeconds{kPieceSeconds};
        }
        co_await engine::WaitSeconds{kCelebrationDelaySeconds};
        if (UIManager* ui = Ui()) ui->SetGoldFill();
        // An end without gold completes nothing, whatever the statue lacks.
        if (g == c && g > 0) {
            if (StatueManager* statues = Statues()) statues->BuildComplete(true);
            BuildDance();
        }
        if (AudioManager* audio = Audio()) audio->PlayClearCheer();
        clearEffect->SetActive(true);
        co_await engine::WaitSeconds{kAfterLastPieceSeconds};
    }
    if (StatueManager* statues = Statues()) statues->SaveStatueOrder();
    co_await engine::WaitSeconds{kSaveToClearSeconds};
    if (StageManager* stages = Stages()) stages->UpStageLevel();
    if (UIManager* ui = Ui()) ui->OnClearUI();
}

void PlayerController::BuildDance() {
    if (!ready_) return;
    antAni->SetTrigger("IsDance");
    engine::Tweens::LocalRotate(*model_, {0, 180, 0}, kDanceTurnSeconds)
        .SetEase(engine::Ease::Linear);
}

void PlayerController::OnFeverPlayer() {
    if (!ready_) return;
    if (!isEnd) moveSpeed = kFeverSpeed;  // a stage that has ended stays stopped
    isFever = true;
    aura_->SetActive(true);
    for (const engine::Ref<BabyAnt>& baby : babies) {
        if (baby) baby->isFever = true;
    }
}

void PlayerController::OffFeverPlayer() {
    if (!ready_) return;
    isFever = false;
    aura_->SetActive(false);
    for (const engine::Ref<BabyAnt>& baby : babies) {
        if (baby) baby->isFever = false;
    }
}
