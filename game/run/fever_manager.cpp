#include "game/run/fever_manager.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material_library.hpp"
#include "game/run/manager_lookup.hpp"
#include "publisher/ads/ads_manager.hpp"

namespace {

std::string Who(const FeverManager& fever) {
    return "FeverManager on " + fever.Object().Path();
}

}  // namespace

void FeverManager::OnCreate() {
    if (!instance) instance = this;
    if (antMat.empty()) {
        engine::Log::Error(Who(*this) +
                           ": the scene value `antMat` (the ants' material) is not set");
    } else {
        material_ = &engine::Engine::Current().GetService<engine::MaterialLibrary>().Get(
            antMat, Who(*this));
    }
    if (!feverEffect) {
        engine::Log::Error(Who(*this) + ": the scene value `feverEffect` is not set");
    }
    // Only the scene's own listeners hear this first offFever.
    OffFeverMode();

    auto* sdk = engine::Engine::Current().FindService<engine::AdMediation>();
    if (!sdk) {
        engine::Log::Warning(Who(*this) +
                             ": no ad mediation SDK is installed, so interstitials neither pause "
                             "the game nor start a fever asked for with the button");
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
    isFever = true;
    if (AdsManager* ads = lookup_.Get(AdsManager::instance, "AdsManager", Who(*this))) {
        ads->ShowInterstitial("IS");
    }
}

void FeverManager::OnInterstitialDisplayed(std::string, engine::AdInfo) {
    engine::Time::SetScale(0);
}

void FeverManager::OnIntersitialDismissed(std::string, engine::AdInfo) {
    if (isFever) OnFeverMode();
    engine::Time::SetScale(1);
}
