/*
 * Runs the logo's two fades, then releases the waiting scene and fades out the canvas. OnCreate
 * finds the three references and logs each one that is missing; later steps test them again, so a
 * missing part skips only its own step. Both ways through OnFirstFrame, tweens or timed routine,
 * end in OnFadeComplete.
 */
#include "publisher/boot/kestavo_splash.hpp"

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/tween/tween.hpp"

namespace Kestavo {
namespace {

// 0.25 + 0.66 + 1.0 = 1.91 s, counted from the first frame because both logo tweens are created
// there.
constexpr float kFadeOutDelay =
    KestavoSplash::kLeadInSeconds + KestavoSplash::kFadeSeconds + KestavoSplash::kHoldSeconds;

}  // namespace

void KestavoSplash::OnCreate() {
    engine::Engine& engine = engine::Engine::Current();
    canvasGroup = Object().GetComponentInParent<engine::CanvasGroup>();
    if (canvasGroup) {
        // The group may sit on an ancestor; keeping that object keeps this one too, so the
        // callbacks below still have their splash after the switch.
        engine.KeepAcrossSceneLoads(&canvasGroup->Object());
    } else {
        engine::Log::Error("KestavoSplash on " + Object().Path() +
                           ": no CanvasGroup on this object or above it; the splash canvas "
                           "will neither fade nor survive the scene switch");
    }
    image = Object().GetComponent<engine::Image>();
    if (!image) {
        engine::Log::Error("KestavoSplash on " + Object().Path() +
                           ": no Image on this object; there is no logo to fade");
    }
    sceneTransfer = engine.ActiveScene().FindComponent<AsyncSceneTransfer>();
    if (!sceneTransfer) {
        engine::Log::Error("KestavoSplash on " + Object().Path() +
                           ": no AsyncSceneTransfer in scene \"" + engine.ActiveScene().Name() +
                           "\"; the splash will not hand over to another scene");
    }
}

void KestavoSplash::OnFirstFrame() {
    if (!image) {
        StartRoutine(HandOverWithoutLogo());
        return;
    }
    // Set by hand because the fade-in waits 0.25 s, during which the logo would otherwise show.
    image->color = {1, 1, 1, 0};
    engine::Tweens::Fade(*image, 1, kFadeSeconds).SetDelay(kLeadInSeconds).SetTarget(*this);
    engine::Tweens::Fade(*image, 0, kFadeSeconds)
        .SetDelay(kFadeOutDelay)
        .SetTarget(*this)
        .OnComplete([this] { OnFadeComplete(); });
}

engine::Routine KestavoSplash::HandOverWithoutLogo() {
    co_await engine::WaitSeconds{kFadeOutDelay + kFadeSeconds};
    OnFadeComplete();
}

void KestavoSplash::OnFadeComplete() {
    if (sceneTransfer) sceneTransfer->Transfer();
    // The scene has been released by now, so a missing canvas group costs only the canvas fade.
    if (!canvasGroup) return;
    engine::Tweens::Fade(*canvasGroup, 0, kFadeSeconds).SetTarget(*this).OnComplete([this] {
        DestroyCanvas();
    });
}

void KestavoSplash::DestroyCanvas() {
    if (canvasGroup) engine::Destroy(&canvasGroup->Object());
}

}  // namespace Kestavo
