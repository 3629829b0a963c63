#pragma once
// Short vibrations for game feedback. The app installs an implementation with
// Engine::SetService<Haptics>(...); game code reaches it with Engine::FindService<Haptics>().
// Main thread only.

#include <array>

#include "engine/core/engine.hpp"

namespace engine {

enum class HapticImpact { Light, Medium, Heavy };

class Haptics : public Service {
  public:
    virtual void LightImpact() = 0;
    virtual void MediumImpact() = 0;
    virtual void HeavyImpact() = 0;
};

// A desktop has no motor: each impact becomes an info line ("haptic: light") and a count, so
// a play session shows where the phone would buzz.
class DesktopHaptics final : public Haptics {
  public:
    explicit DesktopHaptics(Engine&) {}

    void LightImpact() override { Record(HapticImpact::Light); }
    void MediumImpact() override { Record(HapticImpact::Medium); }
    void HeavyImpact() override { Record(HapticImpact::Heavy); }

    int Count(HapticImpact impact) const { return counts_[static_cast<size_t>(impact)]; }

  private:
    void Record(HapticImpact impact);

    std::array<int, 3> counts_{};
};

}  // namespace engine
