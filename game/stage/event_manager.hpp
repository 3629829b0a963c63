#pragma once
// The game's event hub: five stage-wide signals, the two guarded entry points that reset
// the world (a retry and the next stage), and the fog and shadow values of a fresh stage.
// The guard `isClick` absorbs every further request for one second of game time.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/signal.hpp"

class TutorialManager;

class EventManager : public engine::Behaviour {
  public:
    static constexpr float kGuardSeconds = 1.0f;
    static constexpr float kStageShadowDistance = 30.0f;
    static constexpr float kStageFogDensity = 0.0005f;

    // Set at creation, replacing any earlier hub.
    static inline engine::Ref<EventManager> instance;

    engine::Signal startMove;
    engine::Signal giantLevel;
    engine::Signal resetStage;
    engine::Signal nextStage;
    engine::Signal parentDeath;

    engine::Ref<TutorialManager> tuto;
    bool isClick = false;

    void OnStartMove();
    void OnEventGiantLevel();
    void OnParentDeath();
    void NextStage();
    void ResetStage();
    // Deletes every stored key and starts again from scene 0; offered for binding.
    void ReLoadScene();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    engine::Routine ResetDelay();
    // NextStage and ResetStage differ only in the signal they raise.
    void GuardedReset(engine::Signal& signal);

    engine::ReportOnce report_{*this};
};
