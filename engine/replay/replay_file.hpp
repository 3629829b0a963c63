#pragma once
// A replay: everything a deterministic run depends on, so that playing it back gives the same
// run frame for frame. The build, the seed of the shared generator, the settings file as it
// was at the start, and for every frame its frame time, the pointer's sample and the focus;
// every second a digest of the game's state (named fields, made by the app) to check the
// playback against.
//
// The file is compact and versioned (little-endian):
//   "BRVRPLAY" u32 version, build, seed, settings, screen size, the screen's flags (since
//   version 2), digest field names,
//   frames (one flag byte each; the frame time, x and y and the screen size only when they
//   change, the focus's round trips only when there are any),
//   digests (the frame and the field values).
// Version 2 added the focus's round trips, the screen size of each frame and the test ad
// overlay's flag; version 1 files (which have none of them) are still read.
// A file that is not one, of another version, cut short or damaged is refused with an error
// naming the file and what is wrong, never read past its end.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/pointer.hpp"

namespace engine {

struct ReplayFrame {
    float frameTime = 1.0f / 60.0f;
    // The game's real-time clock in the frame: the sum of frame times headless, the display's
    // clock in a window (stored only where it is not the sum).
    double realTime = 0;
    PointerSample pointer;
    bool focused = true;
    // The times the focus went and came back (or came and went) before this frame, which
    // `focused` alone does not show: a page hidden and shown again, a window iconified and
    // restored, where no frame runs in between. The game hears of each change.
    int focusRoundTrips = 0;
    // The game's screen in pixels in this frame (a window resized, a page's canvas sized anew).
    Vec2 screen{1080, 1920};

    friend bool operator==(const ReplayFrame&, const ReplayFrame&) = default;
};

struct ReplayDigest {
    int64_t frame = 0;                // taken after this many frames had run
    std::vector<std::string> values;  // one per Replay::digestFields

    friend bool operator==(const ReplayDigest&, const ReplayDigest&) = default;
};

struct Replay {
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kOldestVersion = 1;  // the oldest this build still reads

    std::string build;
    uint64_t seed = 0;
    std::string settings;     // the settings file's text at the start ("" for none)
    Vec2 screen{1080, 1920};  // the game's screen in pixels at the start (its first frame's)
    // The test network's ads were drawn over the game and took the pointer while they showed
    // (a window's or a page's run: a press on an ad's close button or on a banner is the
    // ad's, not the game's), as they must in the playback.
    bool testAdOverlay = false;
    std::vector<std::string> digestFields;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayDigest> digests;

    friend bool operator==(const Replay&, const Replay&) = default;
};

// A replay of an hour at 60 frames a second is about 2 MB; a file far bigger is not one.
inline constexpr size_t kMaxReplayFileBytes = 64u << 20;

std::string EncodeReplay(const Replay& replay);
// False with `error` ("<what>: ...", `what` naming the file or the bytes' origin).
bool DecodeReplay(std::string_view bytes, std::string_view what, Replay& out, std::string& error);

// SaveReplay replaces `file` whole (a crash leaves the old or the new one; mode 0600: a replay
// holds the player's settings).
bool SaveReplay(const std::filesystem::path& file, const Replay& replay, std::string& error);
bool LoadReplay(const std::filesystem::path& file, Replay& out, std::string& error);

// The first difference between a recorded digest and the one made now, as
// "frame 1234: <field> was <recorded>, is <now>"; empty when they agree.
std::string FirstDifference(const Replay& replay, const ReplayDigest& recorded,
                            const ReplayDigest& now);

}  // namespace engine
