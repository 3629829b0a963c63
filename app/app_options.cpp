#include "app/app_options.hpp"

#include <charconv>
#include <cmath>

namespace app {

const char* UsageText() {
    return "usage: brovik [options]\n"
           "\n"
           "Runs Brovik. Until the renderer exists the game runs headless at 60 frames a\n"
           "second and prints what happened.\n"
           "\n"
           "options:\n"
           "  --content DIR    the content folder (scenes.json and scene data); default the\n"
           "                   content built with this program\n"
           "  --data-dir DIR   where settings and other per-device files live;\n"
           "                   default $XDG_DATA_HOME/brovik or ~/.local/share/brovik\n"
           "  --config FILE    settings of the platform services (JSON); default: all defaults\n"
           "  --seconds N      how long the headless run lasts, in game seconds; default 10\n"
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

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a == "--content") {
            if (!NeedsValue(args, i, error)) return false;
            out.contentDir = args[++i];
        } else if (a == "--data-dir") {
            if (!NeedsValue(args, i, error)) return false;
            out.dataDir = args[++i];
        } else if (a == "--config") {
            if (!NeedsValue(args, i, error)) return false;
            out.configFile = args[++i];
        } else if (a == "--seconds") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            char* end = nullptr;
            double seconds = std::strtod(v.c_str(), &end);
            if (end == v.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
                seconds > 24 * 3600) {
                error = "--seconds wants a number of seconds from 0 to 86400, got \"" + v + "\"";
                return false;
            }
            out.seconds = seconds;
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
