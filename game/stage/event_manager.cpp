#include "game/stage/event_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/tutorial_manager.hpp"

namespace {

// Scene 0 of the application's list: the boot scene.
constexpr int kFirstScene = 0;

engine::RenderSettings& Render() {
    return engine::Engine::Current().GetService<engine::RenderSettings>();
}

}  // namespace

void EventManager::OnCreate() {
    // The newest hub wins: a reloaded game scene brings its own.
    instance = this;
}

void EventManager::OnFirstFrame() {
    tuto = TutorialManager::instance;
    if (!tuto) {
        report_.Error(
            "no TutorialManager instance is registered, so resets do not bring "
            "the title screen back");
    }
    Render().fog = true;
}

void EventManager::OnStartMove() {
    startMove.Raise();
}

void EventManager::OnEventGiantLevel() {
    giantLevel.Raise();
}

void EventManager::OnParentDeath() {
    parentDeath.Raise();
}

void EventManager::NextStage() {
    GuardedReset(nextStage);
}

void EventManager::ResetStage() {
    GuardedReset(resetStage);
}

void EventManager::GuardedReset(engine::Signal& signal) {
    // One request per second of game time: a second tap, or a retry right after the next
    // button, is absorbed here.
    if (isClick) return;
    isClick = true;
    StopAllRoutines();
    StartRoutine(ResetDelay());
    if (TutorialManager* title = tuto.Get()) title->ResetTuto();
    signal.Raise();
    engine::RenderSettings& render = Render();
    render.shadowDistance = kStageShadowDistance;
    render.fogDensity = kStageFogDensity;
}

engine::Routine EventManager::ResetDelay() {
    co_await engine::WaitSeconds{kGuardSeconds};
    // The title screen watches for the first touch again only now.
    if (TutorialManager* title = tuto.Get()) title->SetEnabled(true);
    isClick = false;
}

void EventManager::ReLoadScene() {
    engine::Settings::Store().DeleteAll();
    // Not inside this call: the hub itself belongs to the scene being replaced.
    engine::Engine::Current().LoadSceneAtEndOfFrame(kFirstScene);
}
