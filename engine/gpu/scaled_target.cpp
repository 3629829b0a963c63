/*
 * Keeps an offscreen colour and depth framebuffer and stretches its colour over the default one. A
 * frame calls Bind, draws, then calls CopyToScreen; ScaledSize works out the size to pass to Bind.
 */
#include "engine/gpu/scaled_target.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

ScaledTarget::~ScaledTarget() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
}

void ScaledTarget::Bind(SurfaceSize size) {
    if (!framebuffer_) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(1, &colour_);
        glGenRenderbuffers(1, &depth_);
    }
    // Bound even when the size is unchanged, since the caller draws next. The viewport is not
    // touched here and remains the caller's to set.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (size == size_) return;
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    // New storage has undefined contents, so the target needs a clear after a change of size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    size_ = size;
}

void ScaledTarget::CopyToScreen(SurfaceSize screen) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is copied; GL refuses a depth copy with GL_LINEAR.
    glBlitFramebuffer(0, 0, size_.width, size_.height, 0, 0, screen.width, screen.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

SurfaceSize ScaledSize(SurfaceSize full, float scale) {
    // Written as a negation so that a NaN scale also returns the full size.
    if (!(scale < 1.0f)) return full;
    const auto side = [scale](int pixels) {
        // At 0.75, 1080x1920 becomes 810x1440. A side of 3 at 0.1 rounds to 0 and is raised to 1.
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * scale)));
    };
    return {side(full.width), side(full.height)};
}

}  // namespace engine
