// WAV files: what the writer makes reads back as it was, and every kind of broken file is a
// one-line error naming what is wrong, never a crash or a read past the end.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/wav_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

// Builds WAV files in memory, patches chosen header bytes and checks what ParseWav makes of them,
// comparing whole error messages; the last tests do the same through ReadWavFile with files on
// disk. Sound supplies the samples as a byte pattern that takes all 256 values before it repeats,
// so lost or swapped bytes show up. Most broken files start from Valid, and the Put helpers
// overwrite fields at fixed offsets. A change in a file's length needs the RIFF size at offset 4
// rewritten as well, or that check fails before the one under test.
PcmSound Sound(int rate, int channels, int bits, std::size_t frames) {
    PcmSound s;
    s.sampleRate = rate;
    s.channels = channels;
    s.bitsPerSample = bits;
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(s.BytesPerFrame()); ++i) {
        s.bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    return s;
}

// Overwrites four bytes in place, lowest first, as RIFF stores its numbers: 1000000 is 0x000f4240
// and becomes 40 42 0f 00. The string does not grow, so at + 4 must lie within it.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// The 16-bit counterpart, with the same rule that both bytes must already exist.
void PutU16(std::string& bytes, std::size_t at, std::uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xff);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// A valid mono 16-bit file of 100 frames; the canonical layout puts "fmt " at 12 and its
// fields from 20, "data" at 36.
std::string Valid() {
    // The 44 header bytes and 100 frames of 2 bytes make 244, so the RIFF size field holds 244 - 8
    // = 236. The expected messages further down depend on these numbers.
    return EncodeWav(Sound(22050, 1, 16, 100));
}

std::string ParseError(const std::string& bytes) {
    PcmSound out;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_FALSE(ParseWav(bytes, out, error));
    return error;
}

TEST(WavFile, WhatIsWrittenReadsBackInEveryFormat) {
    for (int channels : {1, 2}) {
        for (int bits : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << channels << " channels, " << bits << " bits");
            // With one channel of 8 bits, 441 frames give an odd number of data bytes, so this
            // also shows that no padding byte ends up among the samples.
            const PcmSound written = Sound(44100, channels, bits, 441);
            PcmSound read;
            std::string error;
            ASSERT_TRUE(ParseWav(EncodeWav(written), read, error)) << error;
            EXPECT_EQ(read.sampleRate, 44100);
            EXPECT_EQ(read.channels, channels);
            EXPECT_EQ(read.bitsPerSample, bits);
            EXPECT_EQ(read.bytes, written.bytes);
            EXPECT_EQ(read.FrameCount(), 441u);
            EXPECT_DOUBLE_EQ(read.Seconds(), 0.01);
        }
    }
}

TEST(WavFile, OtherChunksAreSkippedAndAnOddChunkIsPadded) {
    std::string bytes = Valid();
    // A LIST chunk of 3 bytes (padded to 4) between "fmt " and "data".
    bytes.insert(36, std::string("LIST\x03\0\0\0abc\0", 12));
    // The inserted chunk is 8 bytes of header, 3 of content and 1 of padding. The file grows from
    // 244 to 256 bytes, and the RIFF size has to become 248.
    PutU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    PcmSound read;
    std::string error;
    ASSERT_TRUE(ParseWav(bytes, read, error)) << error;
    EXPECT_EQ(read.FrameCount(), 100u);
}

TEST(WavFile, MonoPcm16StoresSamplesLittleEndian) {
    const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768};
    const PcmSound s = MonoPcm16(samples, 22050);
    // -1 is 0xffff, 32767 is 0x7fff and -32768 is 0x8000, each stored with its low byte first.
    EXPECT_EQ(s.bytes, (std::vector<std::uint8_t>{0, 0, 1, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0x80}));
}

TEST(WavFile, BrokenFilesAreRefusedSayingWhatIsWrong) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> breakIt;
        const char* error;
    };
    // Offsets patched below: 4 RIFF size, 16 "fmt " size, 20 format tag, 22 channels, 24 sample
    // rate, 28 byte rate, 32 block align, 34 bits per sample, 40 "data" size. Each case must pass
    // the checks that come before the one it aims at, since only one message is returned.
    const std::vector<Case> cases = {
        {"empty", [](std::string& b) { b.clear(); },
         "is 0 bytes, too short for a RIFF/WAVE header (12)"},
        {"not RIFF", [](std::string& b) { b.replace(0, 4, "RIFX"); },
         "starts with \"RIFX\", not \"RIFF\""},
        {"binary magic",
         [](std::string& b) {
             // The literal is split because E is a hex digit and would be read as part of the \x7f
             // escape. The first byte is not printable, so the message shows all four in hex.
             b.replace(0, 4,
                       std::string("\x7f"
                                   "ELF",
                                   4));
         },
         "starts with 0x7f454c46, not \"RIFF\""},
        {"not WAVE", [](std::string& b) { b.replace(8, 4, "AVI "); },
         "RIFF form type is \"AVI \", not \"WAVE\""},
        {"RIFF size too large", [](std::string& b) { PutU32(b, 4, 1000000); },
         "RIFF size field says 1000000 bytes but the file has 236 after it (truncated file?)"},
        {"bytes past RIFF", [](std::string& b) { b += "junk"; },
         "RIFF size field says 236 bytes but the file has 240 after it (bytes past the RIFF "
         "chunk)"},
        {"data size past the end", [](std::string& b) { PutU32(b, 40, 201); },
         "\"data\" chunk at offset 36 says 201 bytes but only 200 follow (truncated file?)"},
        {"fmt size past the end", [](std::string& b) { PutU32(b, 16, 0xffffffff); },
         "\"fmt \" chunk at offset 12 says 4294967295 bytes but only 224 follow (truncated "
         "file?)"},
        {"short fmt",
         [](std::string& b) {
             // Cutting the two bytes at 34, the bits per sample, keeps the file consistent with
             // the smaller size: the chunk covers 20 to 33 and "data" follows at 34.
             PutU32(b, 16, 14);
             b.replace(34, 2, "");
             PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         },
         "\"fmt \" chunk is 14 bytes, less than the 16 of a PCM format"},
        {"float format", [](std::string& b) { PutU16(b, 20, 3); },
         "format tag 3 is not 1 (integer PCM)"},
        {"no channels", [](std::string& b) { PutU16(b, 22, 0); }, "channel count 0 is not 1 or 2"},
        {"six channels", [](std::string& b) { PutU16(b, 22, 6); }, "channel count 6 is not 1 or 2"},
        {"rate zero", [](std::string& b) { PutU32(b, 24, 0); },
         "sample rate 0 Hz is outside 8000 to 192000"},
        {"rate huge", [](std::string& b) { PutU32(b, 24, 0xffffffff); },
         "sample rate 4294967295 Hz is outside 8000 to 192000"},
        {"24 bits", [](std::string& b) { PutU16(b, 34, 24); }, "bits per sample 24 is not 8 or 16"},
        {"block align", [](std::string& b) { PutU16(b, 32, 4); },
         "block align 4 should be 2 (channels x bytes per sample)"},
        {"byte rate", [](std::string& b) { PutU32(b, 28, 22050); },
         "byte rate 22050 should be 44100 (sample rate x block align)"},
        {"no fmt", [](std::string& b) { b.replace(12, 4, "junk"); },
         "\"data\" chunk comes before the \"fmt \" chunk"},
        {"no data", [](std::string& b) { b.replace(36, 4, "junk"); }, "has no \"data\" chunk"},
        {"two fmt",
         [](std::string& b) {
             // Copies the whole "fmt " chunk, 8 bytes of header and 16 of fields, to just behind
             // itself.
             b.insert(36, b.substr(12, 24));
             PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         },
         "has more than one \"fmt \" chunk"},
        {"two data",
         [](std::string& b) {
             // A complete second chunk with 2 bytes of samples. The length is given because the
             // literal contains zero bytes, at which a plain conversion would stop.
             b += std::string("data\x02\0\0\0\0\0", 10);
             PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         },
         "has more than one \"data\" chunk"},
        {"empty data",
         [](std::string& b) {
             // Leaves the bare 44-byte header, so the data size is 0 and the RIFF size 44 - 8 =
             // 36.
             b.resize(44);
             PutU32(b, 40, 0);
             PutU32(b, 4, 36);
         },
         "\"data\" chunk holds no samples"},
        {"half a frame",
         [](std::string& b) {
             // One sample byte is left where a mono 16-bit frame needs two; the RIFF size is 45 -
             // 8 = 37.
             b.resize(45);
             PutU32(b, 40, 1);
             PutU32(b, 4, 37);
         },
         "\"data\" chunk of 1 bytes is not a whole number of 2-byte frames"},
        {"stray bytes",
         [](std::string& b) {
             // Unlike "bytes past RIFF", the size field is raised to 239 here, so the three bytes
             // count as part of the RIFF chunk and are met as an incomplete chunk header.
             b += "abc";
             PutU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         },
         "3 stray bytes at offset 244 where a chunk header of 8 should be"},
        {"oversized", [](std::string& b) { b.resize(kMaxWavFileBytes + 1); },
         "is 16777217 bytes, more than the 16777216 a sound may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks its own fresh copy, so the changes never add up.
        std::string bytes = Valid();
        c.breakIt(bytes);
        EXPECT_EQ(ParseError(bytes), c.error);
    }
}

// Every prefix of a valid file is refused cleanly (under AddressSanitizer this also shows that
// no read goes past the bytes given), and so is every single byte changed to 0xff, except
// where the change leaves a valid file.
TEST(WavFile, EveryTruncationAndCorruptionIsRefusedWithoutCrashing) {
    // Small on purpose, since the loops below parse it once or twice per byte: 44 bytes of header,
    // 12 of samples and a LIST chunk of 14 (5 bytes of content padded to 6) make 70.
    std::string file = EncodeWav(Sound(8000, 2, 16, 3));
    file.insert(36, std::string("LIST\x05\0\0\0abcde\0", 14));
    PutU32(file, 4, static_cast<std::uint32_t>(file.size() - 8));
    PcmSound out;
    std::string error;
    // The unbroken file has to parse, or the refusals below would prove nothing.
    ASSERT_TRUE(ParseWav(file, out, error)) << error;
    for (std::size_t length = 0; length < file.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << "first " << length << " bytes");
        // Copied into a buffer of exactly that size so that a read past it is caught.
        const std::vector<char> prefix(file.begin(), file.begin() + static_cast<long>(length));
        EXPECT_FALSE(ParseWav(std::string_view(prefix.data(), prefix.size()), out, error));
        EXPECT_FALSE(error.empty());
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
        std::string broken = file;
        broken[at] = '\xff';
        // Cleared so that a message from an earlier byte cannot pass for this one. A changed
        // sample byte, such as the one at 60, still leaves a valid file, and then nothing is
        // checked.
        error.clear();
        if (!ParseWav(broken, out, error)) {
            EXPECT_FALSE(error.empty()) << "byte " << at;
        }
    }
}

TEST(WavFile, ReadingAFileNamesIt) {
    testing::TempDir dir;
    const auto good = dir.Write("good.wav", Valid());
    const auto bad = dir.Write("bad.wav", "RIFF");
    PcmSound out;
    std::string error;
    EXPECT_TRUE(ReadWavFile(good, out, error)) << error;
    EXPECT_EQ(out.FrameCount(), 100u);
    EXPECT_FALSE(ReadWavFile(bad, out, error));
    // ReadWavFile puts the path in front of the message that ParseWav gives for the same bytes.
    EXPECT_EQ(error, bad.string() + ": is 4 bytes, too short for a RIFF/WAVE header (12)");
    EXPECT_FALSE(ReadWavFile(dir.Path() / "none.wav", out, error));
    EXPECT_EQ(error, (dir.Path() / "none.wav").string() + ": no such file");
}

TEST(WavFile, AnOversizedFileIsRefusedBeforeItIsRead) {
    testing::TempDir dir;
    const auto big = dir.Path() / "big.wav";
    { std::ofstream(big, std::ios::binary) << "RIFF"; }
    // resize_file needs an existing file, which is why the stream creates one first; it is a
    // temporary, closed at the end of its statement. The new size is 16777216 + 100 = 16777316,
    // the number in the message.
    std::filesystem::resize_file(big, kMaxWavFileBytes + 100);
    PcmSound out;
    std::string error;
    EXPECT_FALSE(ReadWavFile(big, out, error));
    EXPECT_EQ(error, big.string() + ": is 16777316 bytes, more than the 16777216 a sound may have");
}

}  // namespace
}  // namespace engine
