#pragma once
// Replays of the app's runs: what is recorded (the game's digest every second) and where the
// last ones are kept, and the playback that checks a replay frame for frame.
//
//   brovik --headless --record run.brvr       the bot's run, kept in run.brvr
//   brovik --record run.brvr                  a player's run in the window
//   brovik --replay run.brvr                  played back headless, its digests checked
//
// Every run also keeps its replay in <data dir>/replays/ (the last three: replay-1 is the
// newest), so a player who meets a bug has the file to send.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/input/headless_runner.hpp"
#include "engine/replay/replay_file.hpp"

namespace app {

inline constexpr int kKeptReplays = 3;

// The names of the digest's fields and their values now: the player ant's place, size level,
// food and gold counts, its followers (how many are shown, and their places summed up in one
// hash), the stage and statue progress stored, and the game time.
std::vector<std::string> GameDigestFields();
std::vector<std::string> GameDigest();

// The header of a replay of this build starting now: `settingsFile`'s values without the
// custom user id, the game's screen `screen` pixels.
engine::Replay ReplayHeader(uint64_t seed, const std::filesystem::path& settingsFile,
                            engine::Vec2 screen);

// Writes the replay to `file` (when not empty) and into the data folder's ring of the last
// three; false with the reason written to `out` when a file cannot be written.
bool KeepReplay(const engine::Replay& replay, const std::filesystem::path& file,
                const std::filesystem::path& dataDir, std::ostream& out);

// Plays `replay` back on the booted runner's engine (set up with its seed and settings) frame
// by frame, comparing each digest; false, with the first difference (its frame and field)
// written to `out`, when the playback does not match.
bool RunReplay(engine::HeadlessRunner& runner, const engine::Replay& replay, std::ostream& out);

}  // namespace app
