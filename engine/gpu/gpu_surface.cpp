/*
 * Describes the current GL context and reads its default framebuffer back as an image, for
 * whichever backend supplies Size().
 */
#include "engine/gpu/gpu_surface.hpp"

#include "engine/gpu/gl.hpp"

namespace engine {

namespace {

std::string GlString(GLenum name) {
    // GL returns null here when no context is current.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

}  // namespace

std::string GpuSurface::Describe() const {
    return GlString(GL_VERSION) + ", " + GlString(GL_RENDERER);
}

PixelImage GpuSurface::ReadPixels() const {
    const SurfaceSize size = Size();
    PixelImage image(size.width, size.height);
    if (image.Empty()) return image;
    // A pass may have left another framebuffer bound for reading; 0 is the default one.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    image.FlipRows();
    return image;
}

}  // namespace engine
