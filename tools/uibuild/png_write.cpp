/*
 * Encodes an image to PNG bytes in memory and then writes them to disk in one go. The packing
 * picks the encoder: FastToLoad assembles the chunks here around uncompressed rows, while Smallest
 * hands the pixels to stb_image_write, whose output Append gathers. Both fill the same string, so
 * making the folder, writing and reporting errors are shared.
 */
#include "tools/uibuild/png_write.hpp"

#include "tools/common/png_chunks.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace uibuild {
namespace {

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

// A zlib stream of stored deflate blocks: every row a filter byte 0 and its pixels as they are.
std::string StoredRows(const engine::AtlasImage& image) {
    const size_t rowBytes = static_cast<size_t>(image.width) * image.channels;
    std::string raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(image.Pixel(0, y)), rowBytes);
    }
    // The zlib header: deflate with a 32 KB window, and a second byte that makes the pair 0x7801 =
    // 30721 a multiple of 31, as the format demands.
    std::string z = {'\x78', '\x01'};
    constexpr size_t kMaxStored = 65535;
    size_t at = 0;
    // A stored block's length field has 16 bits, hence the splitting: 150000 bytes become blocks
    // of 65535, 65535 and 18930. Testing at the end gives even empty data its one final block.
    do {
        const size_t length = std::min(kMaxStored, raw.size() - at);
        z.push_back(at + length == raw.size() ? 1 : 0);  // the last block is marked final
        const auto len = static_cast<uint16_t>(length);
        // The length and then its complement, low byte first: 18930 is 0x49F2 and goes out as F2
        // 49 0D B6.
        for (const uint16_t half : {len, static_cast<uint16_t>(~len)}) {
            z.push_back(static_cast<char>(half & 0xFF));
            z.push_back(static_cast<char>(half >> 8));
        }
        z.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    // Adler-32 covers the uncompressed bytes, filter bytes included, and is stored big-endian,
    // unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    tools::png::PutBigEndian(z, (b << 16) | a);
    return z;
}

std::string StoredPng(const engine::AtlasImage& image) {
    std::string png(tools::png::kSignature);
    std::string header;
    tools::png::PutBigEndian(header, static_cast<uint32_t>(image.width));
    tools::png::PutBigEndian(header, static_cast<uint32_t>(image.height));
    header += {8, static_cast<char>(image.channels == 1 ? 0 : 6), 0, 0, 0};  // grey or RGBA
    tools::png::PutChunk(png, "IHDR", header);
    tools::png::PutChunk(png, "IDAT", StoredRows(image));
    tools::png::PutChunk(png, "IEND", "");
    return png;
}

}  // namespace

bool WritePng(const std::filesystem::path& file, const engine::AtlasImage& image,
              std::string& error, PngPacking packing) {
    std::string bytes;
    int ok = 1;
    if (packing == PngPacking::FastToLoad) {
        bytes = StoredPng(image);
    } else {
        stbi_write_png_compression_level = 9;
        ok = stbi_write_png_to_func(Append, &bytes, image.width, image.height, image.channels,
                                    image.pixels.data(), image.width * image.channels);
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (ok) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a failure of the buffered write to light while it can still be
    // reported.
    if (!ok || !out.flush()) {
        error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace uibuild
