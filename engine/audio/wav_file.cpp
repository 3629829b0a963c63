/*
 * Turns the bytes of a RIFF/WAVE file into a PcmSound and a PcmSound back into such bytes. Reading
 * runs from ReadWavFile, which tests the file on disk and loads it, to ParseWav, which checks the
 * RIFF header, has SplitChunks cut the rest into chunks and has ReadFormat check the format
 * fields. The chunks are views into the loaded bytes, and the samples are copied out only once
 * every check has passed, so a failed read leaves the caller's sound as it was. EncodeWav writes
 * the same layout with the fields derived the way the reader expects them.
 */
#include "engine/audio/wav_file.hpp"

#include "engine/settings/file_io.hpp"

#include <optional>
#include <system_error>

namespace engine {

namespace {

constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kMinFmtBytes = 16;
constexpr std::uint16_t kFormatPcm = 1;

// Puts four bytes together, lowest first: 44 AC 00 00 gives 0x0000AC44, which is 44100. There is
// no range check here, so the caller must know that at + 4 lies within the view. The step through
// unsigned char keeps a byte of 0x80 or more from being sign-extended into the higher bits.
std::uint32_t ReadU32(std::string_view bytes, std::size_t at) {
    auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

std::uint16_t ReadU16(std::string_view bytes, std::size_t at) {
    auto b = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    // The 16-bit operands are promoted to int by the shift and the or, hence the cast back.
    return static_cast<std::uint16_t>(b(0) | b(1) << 8);
}

// Writes the lowest byte first, the order ReadU32 takes them in, whatever the byte order of the
// machine.
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutU16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// Chunk ids are four bytes that ought to be printable; anything else is shown in hex.
std::string ShowId(std::string_view id) {
    bool printable = true;
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned they fail the second. A quote character counts as unprintable because the id is
    // shown between quotes.
    for (char c : id) printable = printable && c >= 0x20 && c < 0x7f && c != '"';
    if (printable) return "\"" + std::string(id) + "\"";
    static const char* digits = "0123456789abcdef";
    std::string hex = "0x";
    for (char c : id) {
        hex.push_back(digits[(static_cast<unsigned char>(c) >> 4) & 0xf]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 0xf]);
    }
    return hex;
}

// Both views point into the buffer given to ParseWav, so a Chunk must not outlive it.
struct Chunk {
    std::string_view id;
    std::string_view body;
};

// Reads "fmt " into `out`'s format fields.
bool ReadFormat(std::string_view body, PcmSound& out, std::string& error) {
    // This has to come before the reads at fixed offsets, the last of which ends at byte 16. A
    // longer chunk is accepted and its extra bytes are ignored.
    if (body.size() < kMinFmtBytes) {
        error = "\"fmt \" chunk is " + std::to_string(body.size()) + " bytes, less than the " +
                std::to_string(kMinFmtBytes) + " of a PCM format";
        return false;
    }
    const std::uint16_t tag = ReadU16(body, 0);
    const std::uint16_t channels = ReadU16(body, 2);
    const std::uint32_t rate = ReadU32(body, 4);
    const std::uint32_t byteRate = ReadU32(body, 8);
    const std::uint16_t blockAlign = ReadU16(body, 12);
    const std::uint16_t bits = ReadU16(body, 14);
    if (tag != kFormatPcm) {
        error = "format tag " + std::to_string(tag) + " is not 1 (integer PCM)";
        return false;
    }
    if (channels != 1 && channels != 2) {
        error = "channel count " + std::to_string(channels) + " is not 1 or 2";
        return false;
    }
    if (rate < kMinWavSampleRate || rate > kMaxWavSampleRate) {
        error = "sample rate " + std::to_string(rate) + " Hz is outside " +
                std::to_string(kMinWavSampleRate) + " to " + std::to_string(kMaxWavSampleRate);
        return false;
    }
    if (bits != 8 && bits != 16) {
        error = "bits per sample " + std::to_string(bits) + " is not 8 or 16";
        return false;
    }
    // Stereo 16-bit gives 2 * 16 / 8 = 4. After the checks above the result can only be 1, 2 or 4,
    // so ParseWav may divide by the frame size.
    const std::uint32_t wantAlign = channels * bits / 8;
    if (blockAlign != wantAlign) {
        error = "block align " + std::to_string(blockAlign) + " should be " +
                std::to_string(wantAlign) + " (channels x bytes per sample)";
        return false;
    }
    // The product cannot overflow: the highest rate times the widest frame is 192000 * 4 = 768000.
    if (byteRate != rate * wantAlign) {
        error = "byte rate " + std::to_string(byteRate) + " should be " +
                std::to_string(rate * wantAlign) + " (sample rate x block align)";
        return false;
    }
    // The fields are set only after the last check, so a refused format changes nothing in `out`.
    out.sampleRate = static_cast<int>(rate);
    out.channels = channels;
    out.bitsPerSample = bits;
    return true;
}

// Splits the RIFF body (after "WAVE") into chunks; every size is checked against what is left.
bool SplitChunks(std::string_view body, std::size_t offset, std::vector<Chunk>& chunks,
                 std::string& error) {
    // `at` counts from the start of `body`, while `offset` is where `body` starts in the file and
    // serves only the error messages. An empty body gives no chunks and succeeds; ParseWav then
    // reports the missing "fmt " chunk.
    std::size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < kChunkHeaderBytes) {
            error = std::to_string(body.size() - at) + " stray bytes at offset " +
                    std::to_string(offset + at) + " where a chunk header of 8 should be";
            return false;
        }
        const std::string_view id = body.substr(at, 4);
        const std::uint32_t size = ReadU32(body, at + 4);
        // This cannot wrap below zero, since a full header was just found to be there. The size is
        // compared with what is left instead of being added to `at` first, so a huge size field
        // cannot overflow the test.
        const std::size_t left = body.size() - at - kChunkHeaderBytes;
        if (size > left) {
            error = ShowId(id) + " chunk at offset " + std::to_string(offset + at) + " says " +
                    std::to_string(size) + " bytes but only " + std::to_string(left) +
                    " follow (truncated file?)";
            return false;
        }
        chunks.push_back({id, body.substr(at + kChunkHeaderBytes, size)});
        // A chunk at 0 with 5 bytes ends at 8 + 5 = 13, and the pad byte moves the next one to 14.
        // `at` never passes the end of the body, which the subtractions above depend on.
        at += kChunkHeaderBytes + size;
        // Chunks start on even offsets; the pad byte may be left out only at the very end.
        if (size % 2 == 1 && at < body.size()) ++at;
    }
    return true;
}

}  // namespace

std::size_t PcmSound::FrameCount() const {
    const int frameBytes = BytesPerFrame();
    // A sound whose format is not filled in has 0 bytes per frame and so counts 0 frames instead
    // of dividing by zero. Bytes beyond the last whole frame are not counted.
    return frameBytes > 0 ? bytes.size() / static_cast<std::size_t>(frameBytes) : 0;
}

double PcmSound::Seconds() const {
    // 88200 bytes of 16-bit mono are 44100 frames, which at 44100 Hz last 1 second.
    return sampleRate > 0 ? static_cast<double>(FrameCount()) / sampleRate : 0.0;
}

bool ParseWav(std::string_view file, PcmSound& out, std::string& error) {
    constexpr std::size_t kRiffHeaderBytes = 12;
    if (file.size() > kMaxWavFileBytes) {
        error = "is " + std::to_string(file.size()) + " bytes, more than the " +
                std::to_string(kMaxWavFileBytes) + " a sound may have";
        return false;
    }
    if (file.size() < kRiffHeaderBytes) {
        error =
            "is " + std::to_string(file.size()) + " bytes, too short for a RIFF/WAVE header (12)";
        return false;
    }
    if (file.substr(0, 4) != "RIFF") {
        error = "starts with " + ShowId(file.substr(0, 4)) + ", not \"RIFF\"";
        return false;
    }
    if (file.substr(8, 4) != "WAVE") {
        error = "RIFF form type is " + ShowId(file.substr(8, 4)) + ", not \"WAVE\"";
        return false;
    }
    const std::uint32_t riffSize = ReadU32(file, 4);
    // The RIFF size counts what follows the id and the size field itself, so a 48-byte file must
    // say 40. The minimum length checked above keeps the subtraction from wrapping.
    const std::size_t actual = file.size() - kChunkHeaderBytes;
    if (riffSize != actual) {
        error = "RIFF size field says " + std::to_string(riffSize) + " bytes but the file has " +
                std::to_string(actual) + " after it" +
                (riffSize > actual ? " (truncated file?)" : " (bytes past the RIFF chunk)");
        return false;
    }
    std::vector<Chunk> chunks;
    if (!SplitChunks(file.substr(kRiffHeaderBytes), kRiffHeaderBytes, chunks, error)) {
        return false;
    }

    PcmSound sound;
    // These point at elements of `chunks`, which must not grow or shrink from here on. Null means
    // that the chunk has not been met yet.
    const Chunk* format = nullptr;
    const Chunk* data = nullptr;
    for (const Chunk& c : chunks) {
        // Ids are compared as all four bytes, the trailing space included. Chunks with other ids
        // are passed over without an error.
        if (c.id == "fmt ") {
            if (format) {
                error = "has more than one \"fmt \" chunk";
                return false;
            }
            format = &c;
            if (!ReadFormat(c.body, sound, error)) return false;
        } else if (c.id == "data") {
            if (data) {
                error = "has more than one \"data\" chunk";
                return false;
            }
            if (!format) {
                error = "\"data\" chunk comes before the \"fmt \" chunk";
                return false;
            }
            data = &c;
        }
    }
    if (!format) {
        error = "has no \"fmt \" chunk";
        return false;
    }
    if (!data) {
        error = "has no \"data\" chunk";
        return false;
    }
    // Not zero here: a "fmt " chunk was found and ReadFormat accepted it.
    const std::size_t frameBytes = static_cast<std::size_t>(sound.BytesPerFrame());
    if (data->body.empty()) {
        error = "\"data\" chunk holds no samples";
        return false;
    }
    // With 4-byte frames, 10 bytes would leave 2 over, so the file is refused.
    if (data->body.size() % frameBytes != 0) {
        error = "\"data\" chunk of " + std::to_string(data->body.size()) +
                " bytes is not a whole number of " + std::to_string(frameBytes) + "-byte frames";
        return false;
    }
    // The samples are copied, so the sound no longer depends on the file's buffer.
    sound.bytes.assign(data->body.begin(), data->body.end());
    out = std::move(sound);
    return true;
}

bool ReadWavFile(const std::filesystem::path& file, PcmSound& out, std::string& error) {
    const std::string name = file.string();
    std::error_code ec;
    // With an error code passed in, this does not throw; it is false for a folder too, and when
    // the file's status cannot be read.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = name + ": no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = name + ": cannot read its size (" + ec.message() + ")";
        return false;
    }
    // Checked before reading, so that a huge file is refused without loading it.
    if (size > kMaxWavFileBytes) {
        error = name + ": is " + std::to_string(size) + " bytes, more than the " +
                std::to_string(kMaxWavFileBytes) + " a sound may have";
        return false;
    }
    std::string bytes;
    // A default error_code converts to false, so the branch is taken only on a failure.
    if (const std::error_code failed = ReadWholeFile(file, kMaxWavFileBytes, bytes)) {
        error = name + ": cannot be read (" + failed.message() + ")";
        return false;
    }
    std::string what;
    if (!ParseWav(bytes, out, what)) {
        error = name + ": " + what;
        return false;
    }
    return true;
}

// Checks nothing itself: the format fields must be filled in, and the sample bytes must fit the
// 32-bit size fields.
std::string EncodeWav(const PcmSound& sound) {
    const std::uint16_t align = static_cast<std::uint16_t>(sound.BytesPerFrame());
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(sound.bytes.size());
    const bool pad = dataBytes % 2 == 1;
    std::string out;
    // 12 bytes of RIFF header, 8 + 16 of "fmt " and 8 of "data" header make 44; the 1 is room for
    // the pad byte.
    out.reserve(44 + dataBytes + 1);
    out += "RIFF";
    // Counts "WAVE", the whole "fmt " chunk, the "data" header, the samples and the pad. With 3
    // sample bytes that is 4 + 24 + 8 + 3 + 1 = 40 in a file of 48, which is what ParseWav
    // demands.
    PutU32(out, 4 + (8 + 16) + 8 + dataBytes + (pad ? 1 : 0));
    out += "WAVE";
    out += "fmt ";
    PutU32(out, 16);
    PutU16(out, kFormatPcm);
    PutU16(out, static_cast<std::uint16_t>(sound.channels));
    PutU32(out, static_cast<std::uint32_t>(sound.sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sound.sampleRate) * align);
    PutU16(out, align);
    PutU16(out, static_cast<std::uint16_t>(sound.bitsPerSample));
    out += "data";
    // The pad byte is left out of this size, though the RIFF size includes it; SplitChunks skips
    // it because the size is odd.
    PutU32(out, dataBytes);
    out.append(reinterpret_cast<const char*>(sound.bytes.data()), sound.bytes.size());
    if (pad) out.push_back('\0');
    return out;
}

PcmSound MonoPcm16(std::span<const std::int16_t> samples, int sampleRate) {
    PcmSound sound;
    sound.sampleRate = sampleRate;
    sound.channels = 1;
    sound.bitsPerSample = 16;
    sound.bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        // The bit pattern is split as unsigned: -2 becomes 0xFFFE and is stored as FE FF.
        const auto u = static_cast<std::uint16_t>(s);
        sound.bytes.push_back(static_cast<std::uint8_t>(u & 0xff));
        sound.bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return sound;
}

}  // namespace engine
