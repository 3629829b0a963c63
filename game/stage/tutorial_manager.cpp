#include "game/stage/tutorial_manager.hpp"

#include <cmath>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/ui/ui_manager.hpp"
#include "publisher/ads/ads_manager.hpp"
#include "publisher/analytics/events_manager.hpp"

void TutorialManager::OnCreate() {
    // The newest title screen wins: a reloaded game scene brings its own.
    instance = this;
    if (!tutorialImgae) report_.Error("tutorialImgae is not set");
    if (!plyaer) report_.Error("plyaer is not set, so no run can start");
    for (size_t i = 0; i < titleUI.size(); ++i) {
        if (!titleUI[i]) report_.Error("titleUI[" + std::to_string(i) + "] is not set");
    }
}

void TutorialManager::OnFirstFrame() {
    StartRoutine(CheckAdReady());
}

bool TutorialManager::InterstitialReady() {
    AdsManager* ads =
        report_.Need(AdsManager::instance,
                     "no AdsManager instance is registered, so no fever button is offered");
    return ads && ads->IsInterstitialReady();
}

engine::Routine TutorialManager::CheckAdReady() {
    // Disabling this behaviour during a run does not stop the checks; at most ten, 3 s
    // apart, and the first ready answer ends them.
    int checks = 0;
    co_await engine::WaitSeconds{kAdCheckSeconds};
    while (true) {
        if (InterstitialReady()) {
            if (TutorialManager* current = instance.Get()) current->isReady = true;
            co_return;
        }
        if (++checks >= kAdChecks) co_return;
        co_await engine::WaitSeconds{kAdCheckSeconds};
    }
}

void TutorialManager::OnFrame() {
    engine::Input& input = engine::Engine::Current().GetService<engine::Input>();
    input.Poll();
    if (!input.PointerDown()) return;
    // Only the lower half starts a run; the line itself belongs to the upper half.
    const int half = static_cast<int>(std::floor(input.ScreenHeight())) / 2;
    if (input.PointerPosition().y >= static_cast<float>(half)) return;
    StartRun();
}

void TutorialManager::StartRun() {
    if (StageManager* stage =
            report_.Need(StageManager::instance,
                         "no StageManager instance is registered, so the attempt is not logged")) {
        if (EventsManager* events = report_.Need(
                EventsManager::instance,
                "no EventsManager instance is registered, so the attempt is not logged")) {
            events->TryStage(stage->GetFBStageLevel());
        }
    }

    ShowTitle(false);

    if (PlayerController* player = plyaer.Get()) {
        player->SetEnabled(true);
        player->StartAnimation();
    }

    if (UIManager* ui =
            report_.Need(UIManager::instance,
                         "no UIManager instance is registered, so the follower gauge and "
                         "the fever button are not shown")) {
        ui->OnOffBabyUI(true);
        if (isReady) ui->OnFeverBtn();
    }

    if (FollowCam* cam =
            report_.Need(FollowCam::instance,
                         "no FollowCam instance is registered, so the camera does not move")) {
        cam->StartCamAction();
    }

    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so startMove is not "
                         "raised")) {
        hub->OnStartMove();
    }

    // Further touches wait until the event hub enables the title screen again.
    SetEnabled(false);
}

void TutorialManager::ShowTitle(bool shown) {
    // Hidden image first, shown image last: the order the title screen was built in.
    engine::SceneObject* image = tutorialImgae.Get();
    if (image && !shown) image->SetActive(false);
    for (const engine::Ref<engine::SceneObject>& element : titleUI) {
        if (engine::SceneObject* object = element.Get()) object->SetActive(shown);
    }
    if (image && shown) image->SetActive(true);
}

void TutorialManager::ResetTuto() {
    ShowTitle(true);
    if (PlayerController* player = plyaer.Get()) player->SetEnabled(false);
}
