/*
 * Ties four behaviour classes to the engine's component registry, with one call chain per class. A
 * chain opens with the class and its registered name, then pairs strings with member pointers:
 * data goes through Field or SignalField, functions through Operation. The compiler checks the
 * pointers against the class but not the strings, so renaming a member breaks the build here,
 * while a mistyped string still compiles. The chains share no local state.
 */
#include "game/run/run_types.hpp"

#include "engine/core/registry.hpp"
#include "game/run/fever_manager.hpp"
#include "game/run/follow_cam.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"

void RegisterRunTypes() {
    engine::RegisterComponent<PlayerController>("PlayerController")
        .Field("effectPos", &PlayerController::effectPos)
        .Field("antAni", &PlayerController::antAni)
        .Field("greenPlane", &PlayerController::greenPlane)
        .Field("sideWall", &PlayerController::sideWall)
        .Field("statue", &PlayerController::statue)
        .Field("goldSet", &PlayerController::goldSet)
        .Field("clearEffect", &PlayerController::clearEffect)
        .Field("firstPlane", &PlayerController::firstPlane)
        .Field("secondPlane", &PlayerController::secondPlane)
        .Field("limitPos", &PlayerController::limitPos)
        .Operation("ResetPlayer", &PlayerController::ResetPlayer)
        .Operation("StartAnimation", &PlayerController::StartAnimation)
        .Operation("FailAnt", &PlayerController::FailAnt)
        .Operation("LastBabyFail", &PlayerController::LastBabyFail)
        .Operation("DownCount", &PlayerController::DownCount)
        .Operation("OnBaby", &PlayerController::OnBaby)
        .Operation("MergeBaby", &PlayerController::MergeBaby)
        .Operation("OnFeverPlayer", &PlayerController::OnFeverPlayer)
        .Operation("OffFeverPlayer", &PlayerController::OffFeverPlayer)
        .Operation("BuildDance", &PlayerController::BuildDance);

    // pendingOffset and isLive are public members too but are not listed. They are working state:
    // the offset builds up between frames and isLive gates the movement. The six fields listed are
    // the settings that Drag and OnFrame compute with.
    engine::RegisterComponent<TouchTranslate>("TouchTranslate")
        .Field("target", &TouchTranslate::target)
        .Field("space", &TouchTranslate::space)
        .Field("dragDirection", &TouchTranslate::dragDirection)
        .Field("multiplier", &TouchTranslate::multiplier)
        .Field("damping", &TouchTranslate::damping)
        .Field("timeScaling", &TouchTranslate::timeScaling)
        .Operation("Drag", &TouchTranslate::Drag);

    // The two signals go through SignalField, the six other data members through Field, so a new
    // signal member belongs with the former.
    engine::RegisterComponent<FeverManager>("FeverManager")
        .Field("antMat", &FeverManager::antMat)
        .Field("defaultCol1", &FeverManager::defaultCol1)
        .Field("defaultCol2", &FeverManager::defaultCol2)
        .Field("feverCol1", &FeverManager::feverCol1)
        .Field("feverCol2", &FeverManager::feverCol2)
        .Field("feverEffect", &FeverManager::feverEffect)
        .SignalField("onFever", &FeverManager::onFever)
        .SignalField("offFever", &FeverManager::offFever)
        .Operation("OnFeverMode", &FeverManager::OnFeverMode)
        .Operation("OffFeverMode", &FeverManager::OffFeverMode)
        .Operation("FeverBtn", &FeverManager::FeverBtn);

    // The string "CamSet" keeps the capital of the member it names.
    engine::RegisterComponent<FollowCam>("FollowCam")
        .Field("CamSet", &FollowCam::CamSet)
        .Operation("SwapCamera", &FollowCam::SwapCamera)
        .Operation("StartCamAction", &FollowCam::StartCamAction)
        .Operation("ResetCam", &FollowCam::ResetCam);
}
