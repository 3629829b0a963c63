/*
 * Switches the ants between a default and a fever look by recolouring one material, toggling an
 * effect object and raising a signal. The button path is indirect: FeverBtn sets `isFever` and
 * asks for an interstitial, and the hidden callback starts the fever if the flag is set. The same
 * callbacks hold the time scale at 0 while an interstitial is up.
 */
#include "game/run/fever_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/render/material_library.hpp"
#include "publisher/ads/ads_manager.hpp"

void FeverManager::OnCreate() {
    if (!instance) instance = this;
    if (antMat.empty()) {
        report_.Error("the scene value `antMat` (the ants' material) is not set");
    } else {
        // Without a material name `material_` stays null, and ApplyColours then returns early
        // while the effect and the signals still work.
        material_ = &engine::Engine::Current().GetService<engine::MaterialLibrary>().Get(
            antMat, report_.Who());
    }
    if (!feverEffect) {
        report_.Error("the scene value `feverEffect` is not set");
    }
    // Only the scene's own listeners hear this first offFever.
    OffFeverMode();

    auto* sdk = engine::Engine::Current().FindService<engine::AdMediation>();
    if (!sdk) {
        report_.Warning(
            "no ad mediation SDK is installed, so interstitials neither pause the game nor start a "
            "fever asked for with the button");
        return;
    }
    sdk->onInterstitialDisplayed.Add(this, &FeverManager::OnInterstitialDisplayed);
    sdk->onInterstitialHidden.Add(this, &FeverManager::OnIntersitialDismissed);
}

void FeverManager::ApplyColours(engine::Rgba8 main, engine::Rgba8 emission) {
    if (!material_) return;
    material_->SetColor("_Color", main.ToFloat());
    material_->SetColor(kEmissionColor, emission.ToFloat());
}

void FeverManager::OnFeverMode() {
    isFever = false;  // a pending button request is used up
    ApplyColours(feverCol1, feverCol2);
    if (feverEffect) feverEffect->SetActive(true);
    onFever.Raise();
}

void FeverManager::OffFeverMode() {
    ApplyColours(defaultCol1, defaultCol2);
    if (feverEffect) feverEffect->SetActive(false);
    offFever.Raise();
}

void FeverManager::FeverBtn() {
    // Set before the request, so that the flag is already there whenever the dismissal arrives.
    isFever = true;
    if (AdsManager* ads =
            report_.Need(AdsManager::instance,
                         "there is no AdsManager in the scene, so every call to it is skipped")) {
        ads->ShowInterstitial("IS");
    }
}

void FeverManager::OnInterstitialDisplayed(std::string, engine::AdInfo) {
    engine::Time::SetScale(0);
}

void FeverManager::OnIntersitialDismissed(std::string, engine::AdInfo) {
    // The flag tells the button's interstitial from others, such as one offered at a fail, which
    // close without starting a fever.
    if (isFever) OnFeverMode();
    engine::Time::SetScale(1);
}
