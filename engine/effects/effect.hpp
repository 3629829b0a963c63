#pragma once
// A one-shot effect (a burst of sparks, a pick-up flash): it plays for a set time from every
// activation and then, if asked, switches its object off or destroys it, so spawned effects
// clean up after themselves. Nothing is drawn yet; the timing is real.

#include <cstdint>

#include "engine/core/behaviour.hpp"

namespace engine {

// Written in scene data as its number: 0 none, 1 deactivate, 2 destroy.
enum class EffectEndAction : uint8_t { None, Deactivate, Destroy };

class Effect : public Behaviour {
  public:
    float duration = 1;  // seconds; 0 or less ends in the first frame
    EffectEndAction endAction = EffectEndAction::None;
    // Paused games (time scale 0) freeze effects unless they count unscaled time.
    bool unscaledTime = false;

    // From the start, also when already playing. Refused with a warning when the effect is
    // not active and enabled; activation plays anyway.
    void Play();
    // Ends without the end action.
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    double Elapsed() const { return elapsed_; }
    int PlayCount() const { return playCount_; }

  protected:
    void OnEnable() override { Play(); }
    void OnDisable() override { Stop(); }
    void OnFrame() override;

  private:
    void End();

    bool playing_ = false;
    double elapsed_ = 0;
    int playCount_ = 0;
};

}  // namespace engine
