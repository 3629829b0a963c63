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
    if (!tutorialImgae) log_.Error(Who() + ": tutorialImgae is not set");
    if (!plyaer) log_.Error(Who() + ": plyaer is not set, so no run can start");
    for (size_t i = 0; i < titleUI.size(); ++i) {
        if (!titleUI[i]) log_.Error(Who() + ": titleUI[" + std::to_string(i) + "] is not set");
    }
}

void TutorialManager::OnFirstFrame() {
    StartRoutine(CheckAdReady());
}

bool TutorialManager::InterstitialReady() {
    AdsManager* ads = AdsManager::instance.Get();
    if (!ads) {
        log_.Error(Who() + ": no AdsManager instance is registered, so no fever button is "
                           "offered");
        return false;
    }
    return ads->IsInterstitialReady();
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
    StageManager* stage = StageManager::instance.Get();
    EventsManager* events = EventsManager::instance.Get();
    if (!stage) {
        log_.Error(Who() + ": no StageManager instance is registered, so the attempt is not "
                           "logged");
    } else if (!events) {
        log_.Error(Who() + ": no EventsManager instance is registered, so the attempt is not "
                           "logged");
    } else {
        events->TryStage(stage->GetFBStageLevel());
    }

    ShowTitle(false);

    if (PlayerController* player = plyaer.Get()) {
        player->SetEnabled(true);
        player->StartAnimation();
    }

    if (UIManager* ui = UIManager::instance.Get()) {
        ui->OnOffBabyUI(true);
        if (isReady) ui->OnFeverBtn();
    } else {
        log_.Error(Who() + ": no UIManager instance is registered, so the follower gauge and "
                           "the fever button are not shown");
    }

    if (FollowCam* cam = FollowCam::instance.Get()) {
        cam->StartCamAction();
    } else {
        log_.Error(Who() + ": no FollowCam instance is registered, so the camera does not move");
    }

    if (EventManager* hub = EventManager::instance.Get()) {
        hub->OnStartMove();
    } else {
        log_.Error(Who() + ": no EventManager instance is registered, so startMove is not "
                           "raised");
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
