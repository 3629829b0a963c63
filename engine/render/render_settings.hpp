#pragma once
// Scene-wide look: fog, sky, shadows and ambient light. One per run, found as a service, so
// any code (a stage that turns misty, a menu that changes the sky) reads and sets the same
// values; drawing reads them later.

#include <string>

#include "engine/core/engine.hpp"
#include "engine/math/types.hpp"

namespace engine {

class RenderSettings : public Service {
  public:
    RenderSettings() = default;
    explicit RenderSettings(Engine&) {}

    bool fog = false;
    Vec4 fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogDensity = 0.01f;    // exponential fog, per metre
    std::string skyMaterial;     // a MaterialLibrary name; empty: the camera background shows
    float shadowDistance = 150;  // metres from the camera beyond which no shadows are drawn
    Vec4 ambientColor{0.2f, 0.2f, 0.2f, 1};
};

}  // namespace engine
