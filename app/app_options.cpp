#include "app/app_options.hpp"

#include <charconv>
#include <cmath>

namespace app {

const char* UsageText() {
    return "usage: brovik [options]\n"
           "\n"
           "Runs Brovik. Until the renderer exists the game runs headless at 60 frames a\n"
           "second: the splash hands over to the game scene, a bot plays the stored stage\n"
           "with a simulated finger, and the moments of the stage are printed with their\n"
           "game time (run start, growths, gold, end line, bricks, statue, next stage).\n"
           "Frames are simulated as fast as the machine goes; what waits on the world outside\n"
           "(the access report's pause before a retry) waits in real seconds, so a short run\n"
           "can end before such a wait is over.\n"
           "\n"
           "options:\n"
           "  --content DIR    the content folder (scenes.json and scene data); default the\n"
           "                   content built with this program\n"
           "  --data-dir DIR   where settings and other per-device files live;\n"
           "                   default $XDG_DATA_HOME/brovik or ~/.local/share/brovik\n"
           "  --config FILE    settings of the platform services (JSON), used instead of the\n"
           "                   content folder's desktop-config.json (which turns on the local\n"
           "                   test ad network)\n"
           "  --stages N       how many stages the bot plays in a row; default 1\n"
           "  --seconds N      stop after N seconds of the game scene (counted from the end\n"
           "                   of the splash, at 60 frames a second) even if stages are left;\n"
           "                   default: no limit\n"
           "  --seed N         seed the shared random generator (default: from entropy)\n"
           "  --verbose        also print the engine's info lines (default: warnings and errors)\n"
           "  --help           this text\n";
}

namespace {

bool NeedsValue(const std::vector<std::string>& args, size_t i, std::string& error) {
    if (i + 1 < args.size()) return true;
    error = "option " + args[i] + " needs a value";
    return false;
}

// The value of a path option at args[i]; an empty path would quietly mean the current folder
// (or no file at all), so it is refused.
bool TakePath(const std::vector<std::string>& args, size_t& i, const char* what,
              std::filesystem::path& out, std::string& error) {
    if (!NeedsValue(args, i, error)) return false;
    const std::string& option = args[i];
    const std::string& v = args[++i];
    if (v.empty()) {
        error = option + " wants " + what + ", got an empty text \"\"";
        return false;
    }
    out = v;
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a == "--content") {
            if (!TakePath(args, i, "a folder", out.contentDir, error)) return false;
        } else if (a == "--data-dir") {
            if (!TakePath(args, i, "a folder", out.dataDir.emplace(), error)) return false;
        } else if (a == "--config") {
            if (!TakePath(args, i, "a file", out.configFile.emplace(), error)) return false;
        } else if (a == "--seconds") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            char* end = nullptr;
            double seconds = std::strtod(v.c_str(), &end);
            if (end == v.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
                seconds > 24 * 3600) {
                error =
                    "--seconds wants a number of seconds above 0, up to 86400, got \"" + v + "\"";
                return false;
            }
            out.seconds = seconds;
        } else if (a == "--stages") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            int stages = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), stages);
            if (ec != std::errc() || ptr != v.data() + v.size() || stages < 1 || stages > 100000) {
                error = "--stages wants a whole number from 1 to 100000, got \"" + v + "\"";
                return false;
            }
            out.stages = stages;
        } else if (a == "--seed") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            uint64_t seed = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || ptr != v.data() + v.size()) {
                error = "--seed wants a whole number, got \"" + v + "\"";
                return false;
            }
            out.seed = seed;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    return true;
}

}  // namespace app
