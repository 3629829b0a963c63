#pragma once
// An offscreen colour and depth target for drawing the world at fewer pixels than the screen
// has: the world is drawn into it at its own size, then stretched (bilinear) over the default
// framebuffer, where the interface is drawn after it at full size and stays sharp. A phone
// whose GPU cannot fill every pixel of the screen at the frame rate keeps its frame rate so.

#include "engine/gpu/gl.hpp"
#include "engine/gpu/gpu_surface.hpp"

namespace engine {

class ScaledTarget {
  public:
    ScaledTarget() = default;
    ~ScaledTarget();
    ScaledTarget(const ScaledTarget&) = delete;
    ScaledTarget& operator=(const ScaledTarget&) = delete;

    // Binds the target, made or resized to `size` first, as the framebuffer to draw into.
    void Bind(SurfaceSize size);
    // Stretches what was drawn into it over the default framebuffer's bottom-left `screen`
    // pixels and leaves the default framebuffer bound.
    void CopyToScreen(SurfaceSize screen) const;
    SurfaceSize Size() const { return size_; }

  private:
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    GLuint depth_ = 0;
    SurfaceSize size_;
};

// `full` scaled by `scale` (at least one pixel a side; `full` itself for a scale of 1 or more).
SurfaceSize ScaledSize(SurfaceSize full, float scale);

}  // namespace engine
