/*
 * Turns a Replay into a compact byte string and back, and moves those bytes to and from disk.
 * EncodeReplay sends the fields through a Writer that appends to one string; DecodeReplay pulls
 * them in the same order through a bounds-checked Reader, so a change on one side needs its match
 * on the other. Frames are stored as differences from the frame before, digests as steps in frame
 * number. Decoding fills a separate Replay and hands it over only once the checks have passed, so
 * a failure leaves the caller's object as it was.
 */
#include "engine/replay/replay_file.hpp"

#include <cmath>
#include <cstring>

#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

constexpr char kMagic[8] = {'B', 'R', 'V', 'R', 'P', 'L', 'A', 'Y'};
// Reader::Text refuses a longer build, settings text, field name or digest value; 8u << 20 is
// 8,388,608 bytes.
constexpr size_t kMaxText = 8u << 20;

// Bits of the byte that opens each frame. They are part of the stored format, so their values must
// stay as they are for existing files to read the same. A focused frame where nothing changed is
// the single byte 2; a pressed, focused one that moved in x is 1 + 2 + 8 = 11, followed by four
// bytes of x.
enum FrameFlag : uint8_t {
    kPressed = 1,
    kFocused = 2,
    kNewFrameTime = 4,
    kNewX = 8,
    kNewY = 16,
    kOwnRealTime = 32,
    kFocusRoundTrips = 64,  // since version 2
    kNewScreen = 128,       // since version 2
};
constexpr int kMostFocusRoundTrips = 1000;

enum ScreenFlag : uint8_t {
    kTestAdOverlay = 1,  // since version 2
};

// The real time a frame has when its clock is the sum of frame times, as the engine adds it.
double SummedRealTime(const ReplayFrame& previous, float frameTime) {
    // The encoder leaves out a real time equal to this sum and the decoder rebuilds it here, so
    // both must do the very same double addition.
    return previous.realTime + frameTime;
}

// Appends values to a growing string, low byte first on any machine, because the shifts work on
// values and not on memory.
class Writer {
  public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The bit pattern travels as a U32, so the number comes back exactly as it was.
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U64(bits);
    }
    // Seven bits a byte, lowest first, with the top bit set on every byte but the last. 300
    // becomes 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 leaves 2.
    void Varint(uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    void Text(std::string_view text) {
        Varint(text.size());
        out_.append(text);
    }
    void Raw(const char* bytes, size_t n) { out_.append(bytes, n); }
    // Moves the string out, so this is the last call on a Writer.
    std::string Take() { return std::move(out_); }

  private:
    std::string out_;
};

// Reads from the bytes, failing (once, with the field's name) instead of reading past them.
class Reader {
  public:
    Reader(std::string_view bytes, std::string_view what) : bytes_(bytes), what_(what) {}

    bool U8(uint8_t& v, const char* field) {
        if (!Need(1, field)) return false;
        v = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool U32(uint32_t& v, const char* field) {
        if (!Need(4, field)) return false;
        v = 0;
        // The cast to uint8_t comes before the widening: a plain char may be signed, and a byte of
        // 0x80 or more would then fill the higher bits with ones.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_++])) << (8 * i);
        return true;
    }
    bool U64(uint64_t& v, const char* field) {
        if (!Need(8, field)) return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_++])) << (8 * i);
        return true;
    }
    // NaN and infinity stop here because later range tests could let them by: a NaN frame time,
    // for one, is not <= 0.
    bool F32(float& v, const char* field) {
        uint32_t bits = 0;
        if (!U32(bits, field)) return false;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) return Fail(std::string(field) + " is not a finite number");
        return true;
    }
    bool F64(double& v, const char* field) {
        uint64_t bits = 0;
        if (!U64(bits, field)) return false;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) return Fail(std::string(field) + " is not a finite number");
        return true;
    }
    // Undoes Writer::Varint. The shifts run 0, 7 and so on to 63, so ten bytes are the most it
    // takes; a tenth that still announces another is refused.
    bool Varint(uint64_t& v, const char* field) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t byte = 0;
            if (!U8(byte, field)) return false;
            v |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return true;
        }
        return Fail(std::string(field) + " is not a valid number");
    }
    // Reads a number that callers may size a vector by, so it is held against `most` and the bytes
    // left before anyone allocates. A frame, for example, takes at least its flag byte.
    bool Count(size_t& n, size_t most, const char* field) {
        uint64_t v = 0;
        if (!Varint(v, field)) return false;
        if (v > most || v > bytes_.size() - at_ + 1) {
            return Fail("cut short or damaged: " + std::string(field) + " of " + std::to_string(v) +
                        " is more than the rest of the file holds");
        }
        n = static_cast<size_t>(v);
        return true;
    }
    bool Text(std::string& text, const char* field) {
        size_t n = 0;
        // Need makes sure that the whole text is there, so substr below yields exactly n bytes.
        // The text is copied and does not depend on the input afterwards.
        if (!Count(n, kMaxText, field) || !Need(n, field)) return false;
        text.assign(bytes_.substr(at_, n));
        at_ += n;
        return true;
    }
    // The position moves only on a match, so the error for a wrong mark names the byte where the
    // mark should begin.
    bool Expect(std::string_view expected, const char* field) {
        if (!Need(expected.size(), field)) return false;
        if (bytes_.substr(at_, expected.size()) != expected)
            return Fail(std::string("not a replay (no ") + field + ")");
        at_ += expected.size();
        return true;
    }
    bool AtEnd() {
        if (at_ == bytes_.size()) return true;
        return Fail(std::to_string(bytes_.size() - at_) + " bytes after the last digest");
    }
    // Returns false so that callers can return or assign the result directly. Only the first
    // reason is kept, with the position at that moment.
    bool Fail(const std::string& why) {
        if (error_.empty())
            error_ = std::string(what_) + ": " + why + " (at byte " + std::to_string(at_) + ")";
        return false;
    }
    const std::string& Error() const { return error_; }

  private:
    // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + n could overflow for
    // a huge n.
    bool Need(size_t n, const char* field) {
        if (bytes_.size() - at_ >= n) return true;
        return Fail(std::string("cut short in ") + field);
    }

    std::string_view bytes_;
    std::string_view what_;
    size_t at_ = 0;
    std::string error_;
};

bool UsableScreen(Vec2 screen) {
    return screen.x >= 1 && screen.y >= 1 && screen.x <= 16384 && screen.y <= 16384;
}

void WriteFrames(Writer& w, Vec2 screen, const std::vector<ReplayFrame>& frames) {
    w.Varint(frames.size());
    ReplayFrame last;
    // The header's screen counts as the previous one, so a first frame of that size stores no
    // screen. ReadFrames starts from the same state, and the two must agree.
    last.screen = screen;
    bool first = true;
    for (const ReplayFrame& f : frames) {
        uint8_t flags = (f.pointer.pressed ? kPressed : 0) | (f.focused ? kFocused : 0);
        // The first frame gives its time and place even where they equal the defaults, as
        // ReadFrames insists on them.
        if (first || f.frameTime != last.frameTime) flags |= kNewFrameTime;
        if (first || f.pointer.position.x != last.pointer.position.x) flags |= kNewX;
        if (first || f.pointer.position.y != last.pointer.position.y) flags |= kNewY;
        // With the last real time at 1.0 and a frame time of 0.5, a clock of 1.5 costs nothing,
        // while 1.52 sets the flag and stores eight bytes. The next frame then adds to 1.52.
        if (f.realTime != SummedRealTime(last, f.frameTime)) flags |= kOwnRealTime;
        if (f.focusRoundTrips > 0) flags |= kFocusRoundTrips;
        if (f.screen != last.screen) flags |= kNewScreen;
        // The optional fields follow in a fixed order that is not the order of the bits: the real
        // time comes before x and y. ReadFrames has to read them the same way.
        w.U8(flags);
        if (flags & kNewFrameTime) w.F32(f.frameTime);
        if (flags & kOwnRealTime) w.F64(f.realTime);
        if (flags & kNewX) w.F32(f.pointer.position.x);
        if (flags & kNewY) w.F32(f.pointer.position.y);
        if (flags & kFocusRoundTrips) w.Varint(static_cast<uint64_t>(f.focusRoundTrips));
        if (flags & kNewScreen) {
            w.F32(f.screen.x);
            w.F32(f.screen.y);
        }
        last = f;
        first = false;
    }
}

bool ReadFrames(Reader& r, uint32_t version, Vec2 screen, std::vector<ReplayFrame>& frames) {
    // Flags that came with version 2 count as unknown in a version 1 file. An unknown flag has to
    // be an error, since the length of its data, and so the start of the next frame, cannot be
    // known.
    const uint8_t known = kPressed | kFocused | kNewFrameTime | kNewX | kNewY | kOwnRealTime |
                          (version >= 2 ? kFocusRoundTrips | kNewScreen : 0);
    size_t count = 0;
    if (!r.Count(count, kMaxReplayFileBytes, "the frame count")) return false;
    frames.resize(count);
    ReplayFrame last;
    last.screen = screen;
    for (size_t i = 0; i < count; ++i) {
        // Whatever the flags do not mention carries over from the last frame. Round trips belong
        // to one frame only and are cleared.
        ReplayFrame f = last;
        f.focusRoundTrips = 0;
        uint8_t flags = 0;
        if (!r.U8(flags, "a frame")) return false;
        if (flags & ~known) return r.Fail("frame " + std::to_string(i + 1) + " has unknown flags");
        if (i == 0 && (flags & (kNewFrameTime | kNewX | kNewY)) != (kNewFrameTime | kNewX | kNewY))
            return r.Fail("the first frame does not give its time and place");
        f.pointer.pressed = flags & kPressed;
        f.focused = flags & kFocused;
        if ((flags & kNewFrameTime) && !r.F32(f.frameTime, "a frame time")) return false;
        // The sum needs this frame's time, so it comes after that read; a stored real time then
        // replaces it.
        f.realTime = SummedRealTime(last, f.frameTime);
        if ((flags & kOwnRealTime) && !r.F64(f.realTime, "a real time")) return false;
        if (f.frameTime <= 0)
            return r.Fail("frame " + std::to_string(i + 1) + " has a frame time of 0 or less");
        if ((flags & kNewX) && !r.F32(f.pointer.position.x, "a pointer x")) return false;
        if ((flags & kNewY) && !r.F32(f.pointer.position.y, "a pointer y")) return false;
        if (flags & kFocusRoundTrips) {
            size_t trips = 0;
            if (!r.Count(trips, kMostFocusRoundTrips, "the focus's round trips")) return false;
            // WriteFrames sets the flag only for a count above 0, so a flagged 0 is no file of its
            // making.
            if (trips == 0)
                return r.Fail("frame " + std::to_string(i + 1) + " has 0 focus round trips");
            f.focusRoundTrips = static_cast<int>(trips);
        }
        if ((flags & kNewScreen) &&
            !(r.F32(f.screen.x, "a screen width") && r.F32(f.screen.y, "a screen height")))
            return false;
        if (!UsableScreen(f.screen))
            return r.Fail("frame " + std::to_string(i + 1) + " has a screen no game runs at");
        frames[i] = f;
        last = f;
    }
    return true;
}

}  // namespace

std::string EncodeReplay(const Replay& replay) {
    Writer w;
    w.Raw(kMagic, sizeof kMagic);
    w.U32(Replay::kVersion);
    w.Text(replay.build);
    w.U64(replay.seed);
    w.Text(replay.settings);
    w.F32(replay.screen.x);
    w.F32(replay.screen.y);
    w.U8(replay.testAdOverlay ? kTestAdOverlay : 0);
    w.Varint(replay.digestFields.size());
    for (const std::string& name : replay.digestFields) w.Text(name);
    WriteFrames(w, replay.screen, replay.frames);
    w.Varint(replay.digests.size());
    int64_t lastFrame = 0;
    // Digest frames are stored as steps: 60, 120 and 180 become 60, 60 and 60. They must rise from
    // above 0, as the decoder refuses a step of 0. The values go without a count, so each digest
    // must hold exactly one per digest field.
    for (const ReplayDigest& d : replay.digests) {
        w.Varint(static_cast<uint64_t>(d.frame - lastFrame));
        lastFrame = d.frame;
        for (const std::string& value : d.values) w.Text(value);
    }
    return w.Take();
}

bool DecodeReplay(std::string_view bytes, std::string_view what, Replay& out, std::string& error) {
    Reader r(bytes, what);
    Replay replay;
    uint32_t version = 0;
    size_t fields = 0, digests = 0;
    // From here on `ok` guards each step: once a read fails, the && chains and loop conditions
    // skip the rest, and the Reader holds the reason.
    bool ok = r.Expect(std::string_view(kMagic, sizeof kMagic), "\"BRVRPLAY\" at its start") &&
              r.U32(version, "the version");
    if (ok && (version < Replay::kOldestVersion || version > Replay::kVersion)) {
        ok = r.Fail("version " + std::to_string(version) + ", where this build reads versions " +
                    std::to_string(Replay::kOldestVersion) + " to " +
                    std::to_string(Replay::kVersion));
    }
    ok = ok && r.Text(replay.build, "the build") && r.U64(replay.seed, "the seed") &&
         r.Text(replay.settings, "the settings") && r.F32(replay.screen.x, "the screen width") &&
         r.F32(replay.screen.y, "the screen height");
    if (ok && !UsableScreen(replay.screen))
        ok = r.Fail("the screen size is not one a game runs at");
    // Version 1 has no such byte, so nothing is read there and testAdOverlay keeps its default of
    // false.
    if (ok && version >= 2) {
        uint8_t flags = 0;
        ok = r.U8(flags, "the screen's flags");
        if (ok && (flags & ~kTestAdOverlay)) ok = r.Fail("the screen has unknown flags");
        replay.testAdOverlay = flags & kTestAdOverlay;
    }
    ok = ok && r.Count(fields, 256, "the digest fields");
    for (size_t i = 0; ok && i < fields; ++i)
        ok = r.Text(replay.digestFields.emplace_back(), "a digest field");
    ok = ok && ReadFrames(r, version, replay.screen, replay.frames) &&
         r.Count(digests, kMaxReplayFileBytes, "the digest count");
    int64_t frame = 0;
    for (size_t i = 0; ok && i < digests; ++i) {
        ReplayDigest& d = replay.digests.emplace_back();
        uint64_t step = 0;
        ok = r.Varint(step, "a digest's frame");
        // `frame` never exceeds the number of frames here, so the subtraction cannot wrap. With
        // 150 frames and the last digest at 120, a step of 1 to 30 is accepted.
        if (ok && (step == 0 || step > replay.frames.size() - static_cast<uint64_t>(frame)))
            ok = r.Fail("digest " + std::to_string(i + 1) +
                        " is not after the one before, within the frames");
        frame += static_cast<int64_t>(step);
        d.frame = frame;
        d.values.resize(fields);
        for (size_t f = 0; ok && f < fields; ++f) ok = r.Text(d.values[f], "a digest value");
    }
    // Bytes left over mean that the file and this reading of it disagree, so they are refused too.
    ok = ok && r.AtEnd();
    if (!ok) {
        error = r.Error();
        return false;
    }
    out = std::move(replay);
    return true;
}

bool SaveReplay(const std::filesystem::path& file, const Replay& replay, std::string& error) {
    std::string step;
    // `step` comes back from the write and goes into the message beside the system's own error
    // text.
    const std::error_code failed = WriteFileAtomically(file, EncodeReplay(replay), step);
    if (!failed) return true;
    error = file.string() + ": cannot be written (" + step + ": " + failed.message() + ")";
    return false;
}

bool LoadReplay(const std::filesystem::path& file, Replay& out, std::string& error) {
    std::string bytes;
    if (const std::error_code failed = ReadWholeFile(file, kMaxReplayFileBytes, bytes)) {
        error = file.string() + ": cannot be read (" + failed.message() + ")";
        return false;
    }
    // The path serves as `what`, so decoding errors name the file just as reading errors do.
    return DecodeReplay(bytes, file.string(), out, error);
}

// Walks the fields both digests have and stops at the first unequal pair; a differing number of
// fields is reported only when all the shared ones agree. The frame named is the recorded one, and
// the two frame numbers are not compared.
std::string FirstDifference(const Replay& replay, const ReplayDigest& recorded,
                            const ReplayDigest& now) {
    for (size_t i = 0; i < recorded.values.size() && i < now.values.size(); ++i) {
        if (recorded.values[i] == now.values[i]) continue;
        // A value beyond the named fields is called by its index, so the names are never read past
        // their end.
        const std::string field =
            i < replay.digestFields.size() ? replay.digestFields[i] : "field " + std::to_string(i);
        return "frame " + std::to_string(recorded.frame) + ": " + field + " was " +
               recorded.values[i] + ", is " + now.values[i];
    }
    if (recorded.values.size() != now.values.size())
        return "frame " + std::to_string(recorded.frame) + ": the digest has " +
               std::to_string(now.values.size()) + " fields where the replay has " +
               std::to_string(recorded.values.size());
    return {};
}

}  // namespace engine
