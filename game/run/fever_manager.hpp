#pragma once
// Fever mode: the ants' colours, the fever effect and the two signals that the player and the
// HUD listen to. Also stops the game clock while any interstitial is on screen.

#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/signal.hpp"
#include "engine/math/types.hpp"
#include "engine/render/material.hpp"
#include "engine/sdk/ad_mediation.hpp"

class FeverManager : public engine::Behaviour {
  public:
    static constexpr const char* kEmissionColor = "_EmissionColor";

    static inline engine::Ref<FeverManager> instance;

    std::string antMat;  // scene value: the ants' shared material, by name
    engine::Rgba8 defaultCol1{0, 0, 0, 255};
    engine::Rgba8 defaultCol2{0, 0, 0, 255};
    engine::Rgba8 feverCol1{0, 0, 0, 255};
    engine::Rgba8 feverCol2{0, 0, 0, 255};
    engine::Ref<engine::SceneObject> feverEffect;
    engine::Signal onFever;
    engine::Signal offFever;
    // The fever button asked for fever and waits for its interstitial to close.
    bool isFever = false;

    void OnFeverMode();
    void OffFeverMode();
    void FeverBtn();
    void OnInterstitialDisplayed(std::string adUnitId, engine::AdInfo adInfo);
    void OnIntersitialDismissed(std::string adUnitId, engine::AdInfo adInfo);

  protected:
    void OnCreate() override;

  private:
    void ApplyColours(engine::Rgba8 main, engine::Rgba8 emission);
    engine::Material* material_ = nullptr;
    engine::ReportOnce report_{*this};
};
