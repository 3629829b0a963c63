#include "engine/effects/effect.hpp"

#include <algorithm>
#include <string>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace engine {

void Effect::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("Effect on " + Object().Path() + ": cannot play while inactive or disabled");
        return;
    }
    const bool restart = playing_;
    playing_ = true;
    elapsed_ = 0;
    ++playCount_;
    // An activation has already started the animator over; a replay has to.
    if (restart) {
        if (Animator* animator = Object().GetComponent<Animator>()) animator->Rebind();
    }
    ApplyFade();
}

float Effect::FadeAt(double elapsed) const {
    float share = 1;
    if (fadeIn > 0) share = std::min(share, static_cast<float>(elapsed / fadeIn));
    if (fadeOut > 0) share = std::min(share, static_cast<float>((duration - elapsed) / fadeOut));
    return std::clamp(share, 0.0f, 1.0f);
}

void Effect::OnFrame() {
    if (!playing_) return;
    const Clock& clock = Engine::Current().clock();
    elapsed_ += unscaledTime ? clock.unscaledDelta : clock.delta;
    ApplyFade();
    // Written as "not yet short of the end" so that a NaN duration ends too.
    if (!(elapsed_ < duration - kTimeEpsilon)) End();
}

void Effect::ApplyFade() {
    if (!Fades()) return;
    MeshRenderer* renderer = Object().GetComponent<MeshRenderer>();
    if (!renderer) return;
    // At the end the fade is over whatever the frame's rounding left of it.
    const bool over = !(elapsed_ < duration - kTimeEpsilon);
    renderer->alpha = over && fadeOut > 0 ? 0.0f : FadeAt(elapsed_);
}

void Effect::End() {
    // Cleared before the action, because deactivating the object runs its disabled moments at once
    // and leads back into Stop.
    playing_ = false;
    switch (endAction) {
        case EffectEndAction::None:
            return;
        case EffectEndAction::Deactivate:
            Object().SetActive(false);
            return;
        case EffectEndAction::Destroy:
            Engine::Current().Destroy(&Object());
            return;
    }
    // Reached only by a value outside the enumerators, as every named case returns.
    Log::Warning("Effect on " + Object().Path() + ": end action " +
                 std::to_string(static_cast<int>(endAction)) + " is not 0, 1 or 2; nothing done");
}

}  // namespace engine
