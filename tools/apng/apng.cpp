#include "tools/apng/apng.hpp"

#include "tools/common/png_chunks.hpp"

namespace apng {
namespace {

namespace png = tools::png;

std::string U16(uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

std::string FrameControl(uint32_t sequence, const std::string& header, int framesPerSecond) {
    std::string fc;
    png::PutBigEndian(fc, sequence);
    fc.append(header, 0, 8);   // width and height, as the image's
    png::PutBigEndian(fc, 0);  // x offset
    png::PutBigEndian(fc, 0);  // y offset
    fc += U16(1);
    fc += U16(static_cast<uint16_t>(framesPerSecond));
    fc += {0, 0};  // no disposal, no blending: every frame is whole
    return fc;
}

}  // namespace

bool Assemble(const std::vector<std::string>& frames, const std::vector<std::string>& names,
              int framesPerSecond, std::string& out, std::string& error) {
    if (frames.empty()) {
        error = "no frames";
        return false;
    }
    std::string header;
    std::string file(png::kSignature);
    uint32_t sequence = 0;
    std::string body;
    for (size_t i = 0; i < frames.size(); ++i) {
        const std::string& name = i < names.size() ? names[i] : "frame " + std::to_string(i + 1);
        std::vector<png::Chunk> chunks;
        if (!png::ReadChunks(frames[i], chunks, error)) {
            error = name + ": " + error;
            return false;
        }
        if (chunks.empty() || chunks[0].type != "IHDR" || chunks[0].data.size() != 13) {
            error = name + ": no image header";
            return false;
        }
        if (chunks[0].data[12] != 0) {
            error = name + ": interlaced frames are not taken";
            return false;
        }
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
