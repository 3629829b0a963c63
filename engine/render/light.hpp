#pragma once
// A light source. While active and enabled it is in its engine's RenderRegistry, where the
// renderer picks its sun.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/render/render_registry.hpp"

namespace engine {

// Written in scene data as its number: 0 directional, 1 point.
enum class LightType : uint8_t { Directional, Point };

class Light : public Component {
  public:
    Light() = default;
    ~Light() override;
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    LightType type = LightType::Directional;
    Vec4 color{1, 1, 1, 1};
    float intensity = 1;
    // How far a point light reaches; directional lights ignore it.
    float range = 10;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    EnabledListPlace place_;
};

}  // namespace engine
