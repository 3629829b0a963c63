#pragma once
// A one-shot effect (a burst of sparks, a pick-up flash): it plays for a set time from every
// activation and then, if asked, switches its object off or destroys it, so spawned effects
// clean up after themselves.
//
// What it looks like is its object's: a MeshRenderer draws the effect's model, and an Animator
// on the same object plays the model's clip (scale, turn and travel of its pieces); both start
// over at every activation, and Play() on a playing effect starts the clip over too. With
// `fadeIn` or `fadeOut` set, the effect also fades its renderer's alpha over its own clock:
// up from 0 over the first `fadeIn` seconds, down to 0 over the last `fadeOut` seconds of
// `duration` (through the renderer's own alpha, so copies fade apart and no material is
// copied). An effect that fades out is invisible from its end on, whatever its end action.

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
    float fadeIn = 0;   // seconds; 0: no fade
    float fadeOut = 0;  // seconds; 0: no fade

    // From the start, also when already playing. Refused with a warning when the effect is
    // not active and enabled; activation plays anyway.
    void Play();
    // Ends without the end action.
    void Stop() { playing_ = false; }
    bool IsPlaying() const { return playing_; }
    double Elapsed() const { return elapsed_; }
    int PlayCount() const { return playCount_; }
    // The fade's share of the renderer's alpha at `elapsed` seconds: 0 to 1, 1 without fades.
    float FadeAt(double elapsed) const;

  protected:
    void OnEnable() override { Play(); }
    void OnDisable() override { Stop(); }
    void OnFrame() override;

  private:
    void End();
    void ApplyFade();
    bool Fades() const { return fadeIn > 0 || fadeOut > 0; }

    bool playing_ = false;
    double elapsed_ = 0;
    int playCount_ = 0;
};

}  // namespace engine
