#pragma once
// The title screen: waits for the first touch in the lower half of the screen and starts the
// run. Disabled while a run is in progress; the event hub enables it again one second after
// a reset.

#include <array>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class PlayerController;

class TutorialManager : public engine::Behaviour {
  public:
    static constexpr float kAdCheckSeconds = 3.0f;
    static constexpr int kAdChecks = 10;

    // Set at creation, replacing any earlier one.
    static inline engine::Ref<TutorialManager> instance;

    engine::Ref<engine::SceneObject> tutorialImgae;           // scene value
    engine::Ref<PlayerController> plyaer;                     // scene value
    std::array<engine::Ref<engine::SceneObject>, 2> titleUI;  // scene values
    // An interstitial was found ready during the start-up checks; stays set for the run of
    // the application.
    bool isReady = false;

    void ResetTuto();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

  private:
    engine::Routine CheckAdReady();
    bool InterstitialReady();
    void StartRun();
    void ShowTitle(bool shown);

    engine::ReportOnce report_{*this};
};
