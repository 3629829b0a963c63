#pragma once
// What a rendering camera needs to know. While active and enabled it is in its engine's
// RenderRegistry, where the renderer picks the camera to draw with.

#include "engine/core/component.hpp"
#include "engine/math/types.hpp"
#include "engine/render/render_registry.hpp"

namespace engine {

class Camera : public Component {
  public:
    Camera() = default;
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    Vec4 backgroundColor{0, 0, 0, 1};
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    // Cameras draw in increasing depth, so the highest one ends up on top.
    float depth = 0;

  protected:
    // Scene data is in place by the time a camera is enabled, so that is where mistakes in it
    // are reported; nothing is changed, drawing decides how to cope.
    void OnEnable() override;
    void OnDisable() override;

  private:
    EnabledListPlace place_;
};

}  // namespace engine
