#pragma once
// Puts a frame into a centred viewport of the default framebuffer with black bars around it.
// The renderer draws into the framebuffer's bottom-left corner at the size it is given, so a
// window of another aspect gets the game drawn at the viewport's size first; this pass then
// moves that picture to the viewport's place (through a framebuffer of its own: a copy
// within one framebuffer would overlap) and blacks out the rest. A viewport at the origin
// needs no copy, only the bars.

#include "engine/gpu/gl.hpp"
#include "engine/gpu/gpu_surface.hpp"

namespace engine {

class LetterboxPass {
  public:
    LetterboxPass() = default;
    ~LetterboxPass();
    LetterboxPass(const LetterboxPass&) = delete;
    LetterboxPass& operator=(const LetterboxPass&) = delete;

    // The current context's default framebuffer is `surface` pixels in size and holds a
    // frame of `view` pixels at its bottom-left corner; afterwards that frame starts at
    // (x, y) (pixels from the bottom-left) and everything else is black. False after a GL
    // error, which is logged.
    bool Apply(SurfaceSize surface, int x, int y, SurfaceSize view);

  private:
    void Resize(SurfaceSize view);

    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
    SurfaceSize size_;
};

}  // namespace engine
