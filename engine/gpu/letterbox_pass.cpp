/*
 * Moves a finished frame from the corner of the default framebuffer to its viewport and paints the
 * rest black. Apply copies the frame out to a framebuffer of its own and back in at the new place,
 * then clears up to four bars around it. The copy comes first because the bars wipe what is left
 * of the frame at its old place. Storage is kept between calls and remade when the view's size
 * changes.
 */
#include "engine/gpu/letterbox_pass.hpp"

#include <string>

#include "engine/log/log.hpp"

namespace engine {

namespace {

void ClearRect(int x, int y, int width, int height) {
    // A bar with no area is normal: a view as tall as the surface has none above or below.
    if (width <= 0 || height <= 0) return;
    glScissor(x, y, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Black everywhere in the bound framebuffer but the view's rectangle.
void ClearBars(SurfaceSize surface, int x, int y, SurfaceSize view) {
    // glClear ignores the viewport but obeys the scissor, which is what confines each clear to its
    // bar. A 540x960 view at x = 230 in a 1000x960 surface gets a left bar 230 wide and a right
    // one of 1000 - 230 - 540 = 230.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    ClearRect(0, 0, x, surface.height);                                            // left
    ClearRect(x + view.width, 0, surface.width - x - view.width, surface.height);  // right
    ClearRect(x, 0, view.width, y);                                                // below
    ClearRect(x, y + view.height, view.width, surface.height - y - view.height);   // above
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

LetterboxPass::~LetterboxPass() {
    // Deleting needs the context that made these objects to be current.
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
}

void LetterboxPass::Resize(SurfaceSize view) {
    if (view == size_ && framebuffer_) return;
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    if (!colour_) glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, view.width, view.height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    size_ = view;
}

bool LetterboxPass::Apply(SurfaceSize surface, int x, int y, SurfaceSize view) {
    if (view.width <= 0 || view.height <= 0) return true;
    if (x != 0 || y != 0) {
        // Resize may leave its own framebuffer bound, so both bindings are set after it.
        Resize(view);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glBlitFramebuffer(0, 0, view.width, view.height, 0, 0, view.width, view.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, view.width, view.height, x, y, x + view.width, y + view.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Without a copy the bound framebuffer is whatever the caller left, and the bars must land in
    // the default one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ClearBars(surface, x, y, view);
    std::string error;
    if (gl::NoErrorsAfter("the letterbox pass", error)) return true;
    Log::Error("LetterboxPass: " + error);
    return false;
}

}  // namespace engine
