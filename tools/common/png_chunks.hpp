#pragma once
// The pieces of a PNG file the tools write themselves (stored atlases, animated PNGs): the
// signature, big-endian numbers and chunks with their CRC, and reading the chunks back.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools::png {

inline constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};

inline uint32_t Crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char b : bytes) crc = table[(crc ^ static_cast<uint8_t>(b)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

inline void PutBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

inline uint32_t BigEndianAt(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

inline void PutChunk(std::string& out, std::string_view type, std::string_view data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.append(type);
    out.append(data);
    PutBigEndian(out, Crc32(std::string_view(out).substr(typeAt)));
}

struct Chunk {
    std::string type;
    std::string data;
};

// The chunks of a PNG file in order; false with `error` when it is not one or is damaged (a
// chunk running past the end, a bad CRC, no IEND).
inline bool ReadChunks(std::string_view file, std::vector<Chunk>& out, std::string& error) {
    if (file.substr(0, kSignature.size()) != kSignature) {
        error = "not a PNG file";
        return false;
    }
    for (size_t at = kSignature.size(); at < file.size();) {
        if (file.size() - at < 12) break;
        const uint32_t length = BigEndianAt(file, at);
        if (length > file.size() - at - 12) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        Chunk chunk{std::string(file.substr(at + 4, 4)), std::string(file.substr(at + 8, length))};
        if (Crc32(file.substr(at + 4, 4 + length)) != BigEndianAt(file, at + 8 + length)) {
            error = "the " + chunk.type + " chunk's CRC does not match";
            return false;
        }
        at += 12 + length;
        const bool end = chunk.type == "IEND";
        out.push_back(std::move(chunk));
        if (end) return true;
    }
    error = "no IEND chunk: the file is cut short";
    return false;
}

}  // namespace tools::png
