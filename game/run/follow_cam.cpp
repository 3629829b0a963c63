/*
 * Selects a view by activating one child of `CamSet` and deactivating another. A run starts with
 * StartCamAction, which goes from child 1 to child 2, and SwapCamera then moves up one child at a
 * time. ResetCam, attached to both stage signals on the first frame, returns to the title view
 * from whichever view is showing.
 */
#include "game/run/follow_cam.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/render/render_settings.hpp"
#include "game/stage/event_manager.hpp"

namespace {

constexpr int kTitleView = 1;
constexpr int kLevelOneView = 2;

// An index without a child is skipped, so a set with too few cameras is reported at creation and
// still usable.
void Show(engine::SceneObject& set, int index, bool shown) {
    if (engine::SceneObject* camera = set.Child(index)) camera->SetActive(shown);
}

}  // namespace

void FollowCam::OnCreate() {
    if (!instance) instance = this;
    if (!CamSet) {
        report_.Error("the scene value `CamSet` is not set");
    } else if (CamSet->ChildCount() < kCameraCount) {
        report_.Error(
            "CamSet " + CamSet->Path() + " needs at least " + std::to_string(kCameraCount) +
            " virtual cameras (0 unused, 1 title, 2 to 4 run views, 5 end view), it has " +
            std::to_string(CamSet->ChildCount()));
    }
}

void FollowCam::OnFirstFrame() {
    EventManager* events =
        report_.Need(EventManager::instance,
                     "there is no EventManager in the scene, so every call to it is skipped");
    if (!events) return;
    events->resetStage.Add(this, &FollowCam::ResetCam);
    events->nextStage.Add(this, &FollowCam::ResetCam);
}

void FollowCam::SwapCamera(int camNum) {
    if (!CamSet) return;
    // With six children the accepted numbers are 1 to 5; 0 is refused because the step below would
    // ask for child -1.
    if (camNum < 1 || camNum >= CamSet->ChildCount()) {
        report_.Warning("SwapCamera(" + std::to_string(camNum) +
                        ") names no camera after the first under " + CamSet->Path());
        return;
    }
    Show(*CamSet, camNum, true);
    // Only the camera just below is hidden, so views must be taken in order: SwapCamera(3) hides
    // 2, and a jump from 2 to 4 would leave 2 showing.
    Show(*CamSet, camNum - 1, false);
}

void FollowCam::StartCamAction() {
    if (!CamSet) return;
    Show(*CamSet, kLevelOneView, true);
    Show(*CamSet, kTitleView, false);
    engine::Engine::Current().GetService<engine::RenderSettings>().shadowDistance =
        kRunShadowDistance;
}

void FollowCam::ResetCam() {
    if (!CamSet) return;
    Show(*CamSet, kTitleView, true);
    for (int i = kLevelOneView; i < CamSet->ChildCount(); ++i) Show(*CamSet, i, false);
}

// The engine's virtual camera carries both stages itself: it is its own aim stage when it
// looks at a target and its own body stage when it follows one.
engine::VirtualCamera* FollowCam::GetAim(engine::VirtualCamera* tempCam) {
    return tempCam && tempCam->lookAt ? tempCam : nullptr;
}

engine::VirtualCamera* FollowCam::GetBody(engine::VirtualCamera* tempCam) {
    return tempCam && tempCam->follow ? tempCam : nullptr;
}
