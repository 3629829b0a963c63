/*
 * Times an effect by adding up frame deltas from Play until the duration is reached, then End
 * applies the end action once.
 */
#include "engine/effects/effect.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"

namespace engine {

void Effect::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("Effect on " + Object().Path() + ": cannot play while inactive or disabled");
        return;
    }
    playing_ = true;
    elapsed_ = 0;
    ++playCount_;
}

void Effect::OnFrame() {
    if (!playing_) return;
    const Clock& clock = Engine::Current().clock();
    // With duration 0 the limit is just below zero, so the first OnFrame ends the effect even when
    // the delta is 0.
    elapsed_ += unscaledTime ? clock.unscaledDelta : clock.delta;
    // Written as "not yet short of the end" so that a NaN duration ends too.
    if (!(elapsed_ < duration - kTimeEpsilon)) End();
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
