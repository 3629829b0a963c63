#pragma once
// Replays of the app's runs: what is recorded (the game's digest every second) and where the
// last ones are kept, and the playback that checks a replay frame for frame.
//
//   brovik --headless --record run.brvr       the bot's run, kept in run.brvr
//   brovik --record run.brvr                  a player's run in the window
//   brovik --replay run.brvr                  played back in a window where a display
//                                             exists, else headless, its digests checked
//   brovik --headless --replay run.brvr       played back headless
//
// Every run also keeps its replay in <data dir>/replays/ (the last three: replay-1 is the
// newest), so a player who meets a bug has the file to send.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/headless_runner.hpp"
#include "engine/replay/replay_file.hpp"

namespace app {

inline constexpr int kKeptReplays = 3;

// <data dir>/replays/replay-<n>.brvr: the ring's entry `n` (1, the newest, to kKeptReplays).
std::filesystem::path KeptReplayFile(const std::filesystem::path& dataDir, int n);

// The names of the digest's fields and their values now: the player ant's place, size level,
// food and gold counts, its followers (how many are shown, and their places summed up in one
// hash), the stage and statue progress stored, and the game time.
std::vector<std::string> GameDigestFields();
std::vector<std::string> GameDigest();

// The header of a replay of this build starting now: `settingsFile`'s values without the
// custom user id, the game's screen `screen` pixels, and whether the test network's ads are
// drawn over the game (engine::InstallTestAdOverlay: in a window or a page, not headless).
engine::Replay ReplayHeader(uint64_t seed, const std::filesystem::path& settingsFile,
                            engine::Vec2 screen, bool testAdOverlay);

// Sets up on an engine, before it boots, what the replay's run had besides its settings and
// seed: the test ad overlay, when the run had it.
void PrepareReplayRun(engine::Engine& e, const engine::Replay& replay);

// Writes the replay to `file` (when not empty) and into the data folder's ring of the last
// three; false with the reason written to `out` when a file cannot be written.
bool KeepReplay(const engine::Replay& replay, const std::filesystem::path& file,
                const std::filesystem::path& dataDir, std::ostream& out);

// Puts the replay into the data folder's ring as its newest entry: a new one (the older ones
// move down, the oldest goes) when `newRun`, else over the newest (the same run, kept again
// as it goes on, as a page does each time it is hidden). False with `error` when it cannot.
bool KeepInReplayRing(const engine::Replay& replay, const std::filesystem::path& dataDir,
                      bool newRun, std::string& error);

// What runs a playback's frames: a HeadlessRunner, or a window's frame driver (which draws
// each frame too).
class ReplayFrames {
  public:
    virtual ~ReplayFrames() = default;
    virtual engine::Engine& GetEngine() = 0;
    // Where the replay's pointer samples are queued, one a frame: the engine's pointer.
    virtual engine::ScriptedPointer& Pointer() = 0;
    // Runs one frame of `frameTime` seconds. `setUp` gives the engine the frame's focus,
    // screen, pointer and real time just before it steps (after anything the runner does
    // first, such as handling a window's events). False when no frame could run (the window
    // was closed).
    virtual bool RunFrame(float frameTime, const std::function<void()>& setUp) = 0;
    // Frames run so far.
    virtual int64_t FramesRun() const = 0;
};

// A booted HeadlessRunner as the frames of a playback.
class HeadlessReplayFrames : public ReplayFrames {
  public:
    explicit HeadlessReplayFrames(engine::HeadlessRunner& runner) : runner_(runner) {}
    engine::Engine& GetEngine() override { return runner_.GetEngine(); }
    engine::ScriptedPointer& Pointer() override { return runner_.Pointer(); }
    bool RunFrame(float frameTime, const std::function<void()>& setUp) override;
    int64_t FramesRun() const override { return runner_.FramesRun(); }

  private:
    engine::HeadlessRunner& runner_;
};

// Plays a replay back on a booted engine (set up with the replay's seed and settings) frame by
// frame, comparing each digest; a few frames at a time, so that a page can play one back over
// its animation frames. The engine's real clock runs as it ran in the recording while the
// playback lives.
class ReplayPlayback {
  public:
    ReplayPlayback(ReplayFrames& frames, const engine::Replay& replay);
    ~ReplayPlayback();
    ReplayPlayback(const ReplayPlayback&) = delete;
    ReplayPlayback& operator=(const ReplayPlayback&) = delete;

    // Runs up to `frames` more frames; false once the playback has ended.
    bool Step(int frames);
    // Whether every digest so far was equal (and the replay is one this build plays).
    bool Exact() const { return exact_; }
    // What to tell: a note on another build, then "the replay played back exactly: ..." or
    // "the playback differs from the replay at frame ...: <field> was ..., is ...".
    const std::string& Verdict() const { return verdict_; }

  private:
    void SetUpFrame(const engine::ReplayFrame& frame);
    void CheckDigest();
    void End(bool exact, const std::string& why);

    ReplayFrames& frames_;
    const engine::Replay& replay_;
    double realTime_ = 0;
    size_t next_ = 0;
    size_t nextDigest_ = 0;
    bool ended_ = false;
    bool exact_ = true;
    std::string notes_;
    std::string verdict_;
};

// The whole playback at once, its verdict written to `out` (each line its own "brovik: ");
// false, with the first difference (its frame and field), when it does not match.
bool RunReplay(ReplayFrames& frames, const engine::Replay& replay, std::ostream& out);

}  // namespace app
