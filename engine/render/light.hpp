#pragma once
// A light source. Only data for now: drawing reads it later.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"

namespace engine {

// Written in scene data as its number: 0 directional, 1 point.
enum class LightType : uint8_t { Directional, Point };

class Light : public Component {
  public:
    LightType type = LightType::Directional;
    Vec4 color{1, 1, 1, 1};
    float intensity = 1;
    // How far a point light reaches; directional lights ignore it.
    float range = 10;
};

}  // namespace engine
