#pragma once
// RIFF/WAVE files of integer PCM: 8-bit (unsigned) or 16-bit (signed, little-endian), mono or
// stereo. The reader checks every header field and every chunk size against the bytes there
// are, so a broken, truncated or oversized file gives one line saying what is wrong (never a
// read past the end). The writer makes the files the sound tool builds.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct PcmSound {
    int sampleRate = 0;               // frames per second
    int channels = 0;                 // 1 or 2, interleaved
    int bitsPerSample = 0;            // 8 or 16
    std::vector<std::uint8_t> bytes;  // the samples as stored in the file

    int BytesPerFrame() const { return channels * bitsPerSample / 8; }
    std::size_t FrameCount() const;
    double Seconds() const;
};

// Limits of what the reader takes; sound effects are far smaller.
inline constexpr std::size_t kMaxWavFileBytes = 16u << 20;
inline constexpr int kMinWavSampleRate = 8000;
inline constexpr int kMaxWavSampleRate = 192000;

// Reads a whole file's bytes. On failure returns false with `error` saying what is wrong
// (without the file name; ReadWavFile adds it).
bool ParseWav(std::string_view file, PcmSound& out, std::string& error);
// Reads and parses a file; `error` is "<file>: <what is wrong>".
bool ReadWavFile(const std::filesystem::path& file, PcmSound& out, std::string& error);

// A canonical 44-byte-header file: "fmt " then "data", nothing else.
std::string EncodeWav(const PcmSound& sound);
PcmSound MonoPcm16(std::span<const std::int16_t> samples, int sampleRate);

}  // namespace engine
