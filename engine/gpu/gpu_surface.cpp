#include "engine/gpu/gpu_surface.hpp"

#include <cstring>

#include "engine/gpu/gl.hpp"

namespace engine {

namespace {

std::string GlString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(unknown)";
}

}  // namespace

std::string GpuSurface::Describe() const {
    return GlString(GL_VERSION) + ", " + GlString(GL_RENDERER);
}

Image GpuSurface::ReadPixels() const {
    const SurfaceSize size = Size();
    Image image(size.width, size.height);
    if (image.Empty()) return image;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL's rows run bottom to top; images run top to bottom.
    const size_t stride = static_cast<size_t>(size.width) * 4;
    std::vector<uint8_t> row(stride);
    for (int top = 0, bottom = size.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &image.rgba[top * stride];
        uint8_t* b = &image.rgba[bottom * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    return image;
}

}  // namespace engine
