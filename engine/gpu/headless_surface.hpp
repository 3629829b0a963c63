#pragma once
// An offscreen GL surface on EGL's surfaceless platform (Mesa): an OpenGL ES 3.0 context
// drawing into a pbuffer, with no window system at all. Tests, benchmarks and headless runs
// use it; on a machine without a GPU Mesa's software rasteriser (llvmpipe) serves.

#include "engine/gpu/gpu_surface.hpp"

namespace engine {

// The surface is made current before this returns.
SurfaceResult CreateHeadlessSurface(SurfaceSize size);

}  // namespace engine
