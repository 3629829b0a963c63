#pragma once
// Short vibrations for game feedback. The app installs an implementation with
// Engine::SetService<Haptics>(...); game code reaches it with Engine::FindService<Haptics>().
// Main thread only.

#include <array>

#include "engine/core/engine.hpp"
#include "engine/log/log_throttle.hpp"

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

class Haptics : public Service {
  public:
    virtual void LightImpact() = 0;
    virtual void MediumImpact() = 0;
    virtual void HeavyImpact() = 0;
};

// A desktop has no motor: each impact is counted and becomes an info line ("haptic: light"),
// so a play session shows where the phone would buzz; a kind buzzing on and on (every food
// eaten) shows at most once a second of the engine's real-time clock, with the count held back.
class DesktopHaptics final : public Haptics {
  public:
    explicit DesktopHaptics(Engine& engine) : engine_(engine) {}

    void LightImpact() override { Record(HapticImpact::Light); }
    void MediumImpact() override { Record(HapticImpact::Medium); }
    void HeavyImpact() override { Record(HapticImpact::Heavy); }

    int Count(HapticImpact impact) const { return counts_[static_cast<size_t>(impact)]; }

  private:
    void Record(HapticImpact impact);

    Engine& engine_;
    LogThrottle lines_;
    std::array<int, 3> counts_{};
};

}  // namespace engine
