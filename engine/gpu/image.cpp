/*
 * Holds the pixel operations of PixelImage and its export to PNG and JPEG through stb_image_write.
 * Pixels lie row after row without padding, four bytes each in the order r, g, b, a, and the
 * methods and both writers rely on that layout. An empty image is turned away before it reaches
 * the encoder.
 */
#include "engine/gpu/image.hpp"

#include <cassert>
#include <cstring>

#include "engine/gpu/stb_image_write.hpp"

namespace engine {

PixelImage::PixelImage(int width, int height, Rgba8 fill) : width(width), height(height) {
    // The cast comes first so that the product is worked out in size_t, not int.
    rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Rgba8 PixelImage::At(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the image");
    // In an image 4 pixels wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void PixelImage::Set(int x, int y, Rgba8 color) {
    assert(x >= 0 && y >= 0 && x < width && y < height && "pixel outside the image");
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void PixelImage::FlipRows() {
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in. With 5 rows it swaps 0 with 4 and 1 with 3 and leaves row 2;
    // with none, bottom starts at -1 and the loop does not run.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &rgba[top * stride];
        uint8_t* b = &rgba[bottom * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
}

bool WritePng(const PixelImage& image, const std::string& path, std::string& error) {
    if (image.Empty()) {
        error = path + ": cannot write an empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        error = path + ": the PNG could not be written (is the folder there and writable?)";
        return false;
    }
    return true;
}

std::string EncodeJpeg(const PixelImage& image, int quality) {
    std::string out;
    if (image.Empty()) return out;
    // The encoder delivers its output in pieces, so each is appended. The string travels as the
    // context pointer because a C callback cannot capture it.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<size_t>(size));
    };
    if (!stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.rgba.data(),
                                quality)) {
        // Drops a partly written file, so a failure also comes back as an empty string.
        out.clear();
    }
    return out;
}

}  // namespace engine
