/*
 * Builds animated PNG files in memory, chunk by chunk, in two ways. Assemble checks each frame's
 * chunks and wraps its compressed data anew; AssembleIndexed checks raw RGB frames, derives one
 * shared palette, then maps and deflates each frame through it. Both write the first frame's data
 * as IDAT and later frames' as fdAT, with FrameControl's description just before each frame's
 * data. One sequence counter runs through the fcTL and fdAT chunks together, so numbers must be
 * taken in the order the chunks are written. The caller's output string is replaced only once the
 * whole file is built.
 */
#include "tools/apng/apng.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "tools/common/png_chunks.hpp"

// Only the deflate compressor is used, and stays private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace apng {
namespace {

namespace png = tools::png;

// PNG stores integers high byte first: 10 becomes the bytes 0 and 10.
std::string U16(uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// Gives the 26 data bytes of an fcTL chunk. `header` is the data of an IHDR chunk, whose first 8
// bytes must be the width and height.
std::string FrameControl(uint32_t sequence, const std::string& header, int framesPerSecond) {
    std::string fc;
    png::PutBigEndian(fc, sequence);
    fc.append(header, 0, 8);   // width and height, as the image's
    png::PutBigEndian(fc, 0);  // x offset
    png::PutBigEndian(fc, 0);  // y offset
    // The delay is a fraction of a second, numerator then denominator: 10 frames a second is
    // stored as 1/10, so the rate is kept without rounding.
    fc += U16(1);
    fc += U16(static_cast<uint16_t>(framesPerSecond));
    fc += {0, 0};  // no disposal, no blending: every frame is whole
    return fc;
}

// Colours are counted in bins of 5 bits a channel.
constexpr int kBins = 32 * 32 * 32;

// Keeps the top 5 bits of each channel, red highest: (255, 128, 7) gives 31, 16 and 0, so bin 31 *
// 1024 + 16 * 32 = 32256. `p` must point at three readable bytes.
int BinOf(const uint8_t* p) {
    return (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
}

struct Palette {
    std::vector<std::array<uint8_t, 3>> colours;
    // Each value is a position in `colours`; a byte is enough because the palette stops at 256
    // entries.
    std::vector<uint8_t> indexOfBin;  // kBins entries
};

// The 256 most used bins, each as the mean of its pixels; every bin maps to the nearest.
Palette MostUsedColours(const std::vector<RgbFrame>& frames) {
    std::vector<uint64_t> count(kBins, 0);
    std::vector<std::array<uint64_t, 3>> sum(kBins, {0, 0, 0});
    for (const RgbFrame& f : frames) {
        for (size_t i = 0; i + 2 < f.rgb.size(); i += 3) {
            const int bin = BinOf(&f.rgb[i]);
            ++count[bin];
            for (int c = 0; c < 3; ++c) sum[bin][c] += f.rgb[i + c];
        }
    }
    std::vector<int> used;
    for (int bin = 0; bin < kBins; ++bin)
        if (count[bin]) used.push_back(bin);
    std::sort(used.begin(), used.end(), [&](int a, int b) { return count[a] > count[b]; });
    used.resize(std::min<size_t>(used.size(), 256));
    Palette palette;
    for (const int bin : used) {
        std::array<uint8_t, 3> colour{};
        // The count cannot be zero here: `used` holds only bins that received a pixel.
        for (int c = 0; c < 3; ++c) colour[c] = static_cast<uint8_t>(sum[bin][c] / count[bin]);
        palette.colours.push_back(colour);
    }
    palette.indexOfBin.resize(kBins);
    for (int bin = 0; bin < kBins; ++bin) {
        // The middle of the bin stands for its pixels in the search: index 31 gives 31 * 8 + 4 =
        // 252. The distance below weighs green most and blue least.
        const int r = (bin >> 10 & 31) * 8 + 4, g = (bin >> 5 & 31) * 8 + 4, b = (bin & 31) * 8 + 4;
        int best = 0, bestDistance = std::numeric_limits<int>::max();
        for (size_t i = 0; i < palette.colours.size(); ++i) {
            const auto& c = palette.colours[i];
            const int d = (r - c[0]) * (r - c[0]) * 3 + (g - c[1]) * (g - c[1]) * 4 +
                          (b - c[2]) * (b - c[2]) * 2;
            // Strictly less, so on a tie the earlier palette entry stays, which is used at least
            // as often as the later one.
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        palette.indexOfBin[bin] = static_cast<uint8_t>(best);
    }
    return palette;
}

// A frame's indexed rows, each behind filter byte 0, deflated.
std::string IndexedImageData(const RgbFrame& f, const Palette& palette) {
    std::vector<unsigned char> rows;
    rows.reserve(static_cast<size_t>(f.width + 1) * f.height);
    for (int y = 0; y < f.height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < f.width; ++x)
            rows.push_back(
                palette.indexOfBin[BinOf(&f.rgb[(static_cast<size_t>(y) * f.width + x) * 3])]);
    }
    int length = 0;
    unsigned char* z = stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &length, 9);
    // The length is given explicitly because deflated data can contain zero bytes. The copy must
    // be made before the compressor's buffer is freed.
    std::string data(reinterpret_cast<const char*>(z), static_cast<size_t>(length));
    STBIW_FREE(z);
    return data;
}

}  // namespace

bool AssembleIndexed(const std::vector<RgbFrame>& frames, int framesPerSecond, std::string& out,
                     std::string& error) {
    if (frames.empty()) {
        error = "no frames";
        return false;
    }
    // Later steps read pixels by computed offsets without bounds checks, so each buffer must hold
    // exactly three bytes a pixel. All frames must also match the one IHDR written for the file.
    for (size_t i = 0; i < frames.size(); ++i) {
        const RgbFrame& f = frames[i];
        if (f.width != frames[0].width || f.height != frames[0].height ||
            f.rgb.size() != static_cast<size_t>(f.width) * f.height * 3 || f.width <= 0) {
            error = "frame " + std::to_string(i + 1) + ": its size differs from the first frame's";
            return false;
        }
    }
    const Palette palette = MostUsedColours(frames);
    std::string header;
    png::PutBigEndian(header, static_cast<uint32_t>(frames[0].width));
    png::PutBigEndian(header, static_cast<uint32_t>(frames[0].height));
    header += {8, 3, 0, 0, 0};  // 8-bit indices into a palette
    std::string file(png::kSignature);
    png::PutChunk(file, "IHDR", header);
    std::string control;
    png::PutBigEndian(control, static_cast<uint32_t>(frames.size()));
    // Zero plays means that the animation loops without end.
    png::PutBigEndian(control, 0);
    png::PutChunk(file, "acTL", control);
    std::string colours;
    for (const auto& c : palette.colours)
        colours.append(reinterpret_cast<const char*>(c.data()), 3);
    png::PutChunk(file, "PLTE", colours);
    // Three frames give fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4: IDAT carries no number.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        png::PutChunk(file, "fcTL", FrameControl(sequence++, header, framesPerSecond));
        const std::string data = IndexedImageData(frames[i], palette);
        if (i == 0) {
            png::PutChunk(file, "IDAT", data);
        } else {
            std::string numbered;
            png::PutBigEndian(numbered, sequence++);
            png::PutChunk(file, "fdAT", numbered + data);
        }
    }
    png::PutChunk(file, "IEND", "");
    out = std::move(file);
    return true;
}

bool Assemble(const std::vector<std::string>& frames, const std::vector<std::string>& names,
              int framesPerSecond, std::string& out, std::string& error) {
    if (frames.empty()) {
        error = "no frames";
        return false;
    }
    std::string header;
    std::string file(png::kSignature);
    uint32_t sequence = 0;
    // Frame chunks collect here because the IHDR that precedes them in the file is known only
    // after the first frame has been read.
    std::string body;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string& name = i < names.size() ? names[i] : "frame " + std::to_string(i + 1);
        std::vector<png::Chunk> chunks;
        if (!png::ReadChunks(frames[i], chunks, error)) {
            error = name + ": " + error;
            return false;
        }
        // The length check must come before byte 12, the interlace method, is read and before
        // FrameControl takes the first 8 bytes.
        if (chunks.empty() || chunks[0].type != "IHDR" || chunks[0].data.size() != 13) {
            error = name + ": no image header";
            return false;
        }
        if (chunks[0].data[12] != 0) {
            error = name + ": interlaced frames are not taken";
            return false;
        }
        // Comparing all 13 bytes covers bit depth and colour type as well as size, since one IHDR
        // describes every frame.
        if (i == 0) {
            header = chunks[0].data;
        } else if (chunks[0].data != header) {
            error = name + ": its size or kind of pixels differs from the first frame's";
            return false;
        }
        png::PutChunk(body, "fcTL", FrameControl(sequence++, header, framesPerSecond));
        for (const png::Chunk& chunk : chunks) {
            if (chunk.type != "IDAT") continue;
            if (i == 0) {
                png::PutChunk(body, "IDAT", chunk.data);
            } else {
                // A frame's data may be split over several IDAT chunks. The split is kept and each
                // piece takes its own number: a second frame with two pieces becomes fcTL 1, fdAT
                // 2, fdAT 3.
                std::string data;
                png::PutBigEndian(data, sequence++);
                png::PutChunk(body, "fdAT", data + chunk.data);
            }
        }
    }
    png::PutChunk(file, "IHDR", header);
    std::string control;
    png::PutBigEndian(control, static_cast<uint32_t>(frames.size()));
    png::PutBigEndian(control, 0);  // loop for ever
    png::PutChunk(file, "acTL", control);
    file += body;
    png::PutChunk(file, "IEND", "");
    out = std::move(file);
    return true;
}

}  // namespace apng
