#pragma once
// Command-line options of the brovik app.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The content folder built with the app (scenes built from their sources); a program built
// without it looks in ./content.
#ifdef BROVIK_BUILT_CONTENT_DIR
inline constexpr const char* kDefaultContentDir = BROVIK_BUILT_CONTENT_DIR;
#else
inline constexpr const char* kDefaultContentDir = "content";
#endif

// The config file of the content folder, used when no --config is given: the desktop's
// settings of the platform services (the local test ad network's key).
inline constexpr const char* kDesktopConfigFile = "desktop-config.json";

struct AppOptions {
    std::filesystem::path contentDir = kDefaultContentDir;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> configFile;
    // Stop the headless run after this many seconds of the game scene (the splash before it
    // not counted) at 60 frames a second; 0: no limit.
    double seconds = 0;
    // Stages the bot plays in a row, from the stored one.
    int stages = 1;
    std::optional<uint64_t> seed;
    bool help = false;
    bool verbose = false;

    // The window's drawable size in pixels (and the size of --screenshot's pictures).
    int width = 540;
    int height = 960;
    // Whether --size chose them (a replay's window is otherwise the replay's screen size).
    bool sizeChosen = false;
    // Today's timeline without a window, even where a display exists.
    bool headless = false;
    // The bot plays in the window (a demo) or in the screenshot run.
    bool bot = false;
    // The bot plays carelessly (into obstacles while the ant is small), so that runs fail.
    bool careless = false;
    // The bot plays as a player of this profile (careful, average, careless: how soon it
    // reacts, how precisely it steers, how far ahead it looks); empty: the plain bot.
    std::string player;
    // Offscreen pictures at these seconds of game time (the timeline's clock), in order.
    std::optional<std::filesystem::path> screenshotDir;
    std::vector<double> shotTimes;
    // Objects whose names begin with one of these are listed in shots.json with each shot.
    std::vector<std::string> shotObjects;
    bool frameReport = false;
    bool startupReport = false;
    // The stage and statue progress is forgotten before the run.
    bool resetProgress = false;
    // The sound output in a headless or screenshot run (a window always has it).
    bool sound = false;
    // The run's replay is also written here (it is always kept in the data folder).
    std::optional<std::filesystem::path> recordFile;
    // Plays this replay back headless instead of the bot, checking it frame for frame.
    std::optional<std::filesystem::path> replayFile;
    // Preview clips recorded offscreen as the file says, into clipDir.
    std::optional<std::filesystem::path> clipSource;
    std::optional<std::filesystem::path> clipDir;
};

// Fills `out`; on a bad argument returns false with `error` naming it.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
const char* UsageText();

}  // namespace app
