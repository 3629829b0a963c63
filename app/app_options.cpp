/*
 * Turns the argument list into a filled AppOptions and holds the help text. ParseOptions walks the
 * list once by index; an option that takes a value moves that index onto the value, so the loop's
 * own step then lands on the next option. Each value is checked where it is read, while rules that
 * tie options together are checked after the loop, once the whole list is known. The first problem
 * ends the parse with one message in error, and out then keeps whatever was stored before it.
 */
#include "app/app_options.hpp"

#include "tools/bot/bot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace app {

// The pieces are joined into one string constant, so the pointer stays valid for the whole run and
// must not be freed. Defaults and ranges are spelled out here by hand: a change to AppOptions or
// ParseOptions needs the same change in this text.
const char* UsageText() {
    return "usage: brovik [options]\n"
           "\n"
           "Runs Brovik. Where a display exists (DISPLAY or WAYLAND_DISPLAY set) the game\n"
           "opens a portrait window: the splash, then the game scene; the mouse is the finger\n"
           "(press in the lower half to start, drag sideways to steer). The game keeps a 9:16\n"
           "picture with black bars when the window is resized. Escape or the close button\n"
           "quits (the progress is saved); F12 saves a screenshot into the data folder.\n"
           "\n"
           "Headless (--headless, or when there is no display) the game runs at 60 frames a\n"
           "second: a bot plays the stored stage with a simulated finger, and the moments of\n"
           "the stage are printed with their game time (run start, growths, gold, end line,\n"
           "bricks, statue, next stage). Frames are simulated as fast as the machine goes;\n"
           "what waits on the world outside (the access report's pause before a retry) waits\n"
           "in real seconds, so a short run can end before such a wait is over.\n"
           "\n"
           "options:\n"
           "  --size WxH       the window's size in pixels; default 540x960 (a replay's\n"
           "                   window: the replay's screen size)\n"
           "  --headless       no window: the bot's timeline, as without a display\n"
           "  --bot            the bot plays in the window (a demo), or in --screenshot's run\n"
           "  --screenshot DIR with --at: no window; the game runs headless at 60 frames a\n"
           "                   second and is drawn offscreen at the --size at those moments,\n"
           "                   into DIR/shot-<seconds>.png, listed in DIR/shots.json with\n"
           "                   the camera of each; the run ends after the last one\n"
           "  --at T1,T2,...   seconds of game time (the timeline's clock, from start-up,\n"
           "                   the splash included) of the screenshots\n"
           "  --shot-objects NAME,...\n"
           "                   with --screenshot: list with each shot the active objects\n"
           "                   whose names begin with one of these (world place, and the\n"
           "                   picture rectangle of interface elements)\n"
           "  --record-clips FILE --clip-dir DIR\n"
           "                   no window: record the preview clips FILE describes (the bot\n"
           "                   plays from a fresh start, drawn offscreen without the\n"
           "                   interface) into DIR/<name>.vclip; give a new --data-dir\n"
           "  --careless       the bot plays carelessly, into obstacles, so that runs fail\n"
           "  --player NAME    the bot plays as a player: careful, average or careless (slower\n"
           "                   to react, less precise), as in the difficulty report\n"
           "  --frame-report   at exit, the median, 95th and 99th percentile frame times and\n"
           "                   the draw calls of the last frame\n"
           "  --startup-report in a window, once the first frame is on screen, the\n"
           "                   milliseconds of each start-up phase and the time from the\n"
           "                   program's start to that frame\n"
           "  --reset-progress forget the stage and statue progress before playing\n"
           "  --record FILE    write the run's replay to FILE too (every run, in a window or\n"
           "                   headless, keeps its replay in the data folder's replays/, the\n"
           "                   last three of them)\n"
           "  --replay FILE    play a replay back, checking the game's state against it every\n"
           "                   second; a difference is reported with its frame and field and\n"
           "                   the exit code is 1 (the replay's own settings are used, the\n"
           "                   player's are left alone). Where a display exists it plays in\n"
           "                   the window, one replay frame a displayed frame at the replay's\n"
           "                   own frame times, the pointer the replay's (the mouse does not\n"
           "                   steer); with --headless, or without a display, it plays\n"
           "                   headless as fast as the machine goes\n"
           "  --sound          the sound output also headless (a window always has it)\n"
           "  --content DIR    the content folder (scenes.json and scene data); default the\n"
           "                   content built with this program\n"
           "  --data-dir DIR   where settings and other per-device files live;\n"
           "                   default $XDG_DATA_HOME/brovik or ~/.local/share/brovik\n"
           "  --config FILE    settings of the platform services (JSON), used instead of the\n"
           "                   content folder's desktop-config.json (which turns on the local\n"
           "                   test ad network)\n"
           "  --stages N       how many stages the bot plays in a row headless; default 1\n"
           "  --seconds N      stop after N seconds of the game scene (counted from the end\n"
           "                   of the splash; headless at 60 frames a second, in a window\n"
           "                   by the clock) even if stages are left; default: no limit\n"
           "  --seed N         seed the shared random generator (default: from entropy)\n"
           "  --verbose        also print the engine's info lines (default: warnings and errors)\n"
           "  --help           this text\n";
}

namespace {

// Only looks ahead and leaves i where it is; the caller steps onto the value. Whatever comes next
// counts as the value, even with a leading dash, so "--seconds -5" reaches the range check instead
// of being read as two options.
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
    // Taken before i moves: the message below has to name the option, and after the next line
    // args[i] is the value.
    const std::string& option = args[i];
    // i is the caller's loop index, so this step also keeps ParseOptions from reading the path as
    // an option.
    const std::string& v = args[++i];
    if (v.empty()) {
        error = option + " wants " + what + ", got an empty text \"\"";
        return false;
    }
    out = v;
    return true;
}

// "540x960": each side a whole number from 16 to 8192.
bool ParseSize(const std::string& v, int& width, int& height) {
    // Splits at the first x. A second one stays in the height part and is refused there:
    // "540x960x2" leaves "960x2", where the number ends before the text does.
    const size_t x = v.find('x');
    if (x == std::string::npos) return false;
    // from_chars stops quietly at the first character that is not part of the number, so ptr must
    // have reached the end, or "540px" would pass as 540. Empty text and numbers too large for an
    // int come back through ec.
    auto whole = [](std::string_view text, int& out) {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && ptr == text.data() + text.size() && out >= 16 && out <= 8192;
    };
    const std::string_view text(v);
    // The sides are stored as they are read, so a refused size can leave them changed: "800x5"
    // sets width to 800 and height to 5, then fails on the 5. The caller has to give up on false.
    return whole(text.substr(0, x), width) && whole(text.substr(x + 1), height);
}

// "3,7.5,12": seconds from 0 to a day, sorted on the way out.
bool ParseTimes(const std::string& v, std::vector<double>& out) {
    // A repeated --at therefore replaces the earlier list, while a repeated --shot-objects adds to
    // its list.
    out.clear();
    size_t from = 0;
    // The test is <= so that a trailing comma is noticed. With "3," the second round starts at 2,
    // equal to the size, finds an empty item and refuses it. After a proper last item from is size
    // + 1 and the loop ends.
    while (from <= v.size()) {
        // find gives npos when no comma is left; min turns that into the end of the text, so the
        // last item is cut like the others.
        const size_t comma = std::min(v.find(',', from), v.size());
        const std::string item = v.substr(from, comma - from);
        char* end = nullptr;
        const double t = std::strtod(item.c_str(), &end);
        // The empty test is needed on its own: for an empty item strtod stops at its start, which
        // is also its end, so the next test would accept it as 0. strtod also reads "inf" and
        // "nan", hence isfinite.
        if (item.empty() || end != item.c_str() + item.size() || !std::isfinite(t) || t < 0 ||
            t > 24 * 3600) {
            return false;
        }
        out.push_back(t);
        from = comma + 1;
    }
    // The times may be given in any order: "12,3,7.5" becomes 3, 7.5, 12. Equal times are kept.
    std::sort(out.begin(), out.end());
    return true;
}

}  // namespace

// args must not contain the program's name, which would be refused as an unknown option. Nothing
// in out is reset first, so the defaults are those of the AppOptions passed in; hand over a fresh
// one. On success error is left untouched.
bool ParseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help does not end the parse: the remaining arguments are still checked, so "--help
        // --nonsense" returns false.
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a == "--content") {
            // contentDir is a plain path with a default that gets overwritten; the other paths are
            // optionals, so that "not given" can be told apart.
            if (!TakePath(args, i, "a folder", out.contentDir, error)) return false;
        } else if (a == "--data-dir") {
            // emplace makes an empty path for TakePath to fill. If the value is then refused, the
            // optional already has a value, one more reason not to use out after false.
            if (!TakePath(args, i, "a folder", out.dataDir.emplace(), error)) return false;
        } else if (a == "--config") {
            if (!TakePath(args, i, "a file", out.configFile.emplace(), error)) return false;
        } else if (a == "--seconds") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            char* end = nullptr;
            double seconds = std::strtod(v.c_str(), &end);
            // The first test catches text with no number at all, the second anything left after
            // it, as in "10s". Zero is refused because a seconds field of 0 means no limit.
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
            // A number too large for an int is reported through ec and leaves stages at 0, so the
            // message quotes the original text rather than the parsed number.
            if (ec != std::errc() || ptr != v.data() + v.size() || stages < 1 || stages > 100000) {
                error = "--stages wants a whole number from 1 to 100000, got \"" + v + "\"";
                return false;
            }
            out.stages = stages;
        } else if (a == "--seed") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            // from_chars accepts no minus sign for an unsigned type, so "-1" is refused instead of
            // wrapping to a huge seed. 0 is a valid seed, since the optional tells whether one was
            // given.
            uint64_t seed = 0;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc() || ptr != v.data() + v.size()) {
                error = "--seed wants a whole number, got \"" + v + "\"";
                return false;
            }
            out.seed = seed;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--bot") {
            out.bot = true;
        } else if (a == "--careless") {
            out.careless = true;
        } else if (a == "--player") {
            if (!NeedsValue(args, i, error)) return false;
            out.player = args[++i];
            // The accepted names come from the bot's own table, but the message below and the
            // usage text list them by hand; a new profile needs both edited.
            const bool known =
                std::any_of(std::begin(bot::kPlayerProfiles), std::end(bot::kPlayerProfiles),
                            [&](const bot::PlayerProfile& p) { return out.player == p.name; });
            if (!known) {
                error = "--player wants careful, average or careless, got \"" + out.player + "\"";
                return false;
            }
        } else if (a == "--shot-objects") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            // Splits as ParseTimes does: "Dune,Ant" has size 8, gives "Dune" up to 4, then "Ant"
            // from 5 to 8, and stops at 9. An empty piece is refused because these are name
            // beginnings, and an empty beginning would fit every object.
            for (size_t from = 0; from <= v.size();) {
                const size_t comma = std::min(v.find(',', from), v.size());
                if (comma == from) {
                    error = "--shot-objects wants names separated by commas, got \"" + v + "\"";
                    return false;
                }
                out.shotObjects.push_back(v.substr(from, comma - from));
                from = comma + 1;
            }
        } else if (a == "--frame-report") {
            out.frameReport = true;
        } else if (a == "--startup-report") {
            out.startupReport = true;
        } else if (a == "--reset-progress") {
            out.resetProgress = true;
        } else if (a == "--sound") {
            out.sound = true;
        } else if (a == "--record") {
            if (!TakePath(args, i, "a file", out.recordFile.emplace(), error)) return false;
        } else if (a == "--replay") {
            if (!TakePath(args, i, "a file", out.replayFile.emplace(), error)) return false;
        } else if (a == "--screenshot") {
            if (!TakePath(args, i, "a folder", out.screenshotDir.emplace(), error)) return false;
        } else if (a == "--record-clips") {
            if (!TakePath(args, i, "a file", out.clipSource.emplace(), error)) return false;
        } else if (a == "--clip-dir") {
            if (!TakePath(args, i, "a folder", out.clipDir.emplace(), error)) return false;
        } else if (a == "--size") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            if (!ParseSize(v, out.width, out.height)) {
                error = "--size wants WIDTHxHEIGHT, each from 16 to 8192 pixels, got \"" + v + "\"";
                return false;
            }
            // Set only after a good size, so a --size of 540x960 can still be told from the same
            // default.
            out.sizeChosen = true;
        } else if (a == "--at") {
            if (!NeedsValue(args, i, error)) return false;
            const std::string& v = args[++i];
            if (!ParseTimes(v, out.shotTimes)) {
                error = "--at wants seconds from 0 to 86400 separated by commas, got \"" + v + "\"";
                return false;
            }
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // These checks wait until the loop is over because the partner option may stand later on the
    // line.
    if (!out.shotObjects.empty() && !out.screenshotDir) {
        error = "--shot-objects needs --screenshot";
        return false;
    }
    // Unequal means exactly one of the two was given, and the message asks for the other.
    if (out.clipSource.has_value() != out.clipDir.has_value()) {
        error = out.clipSource ? "--record-clips needs --clip-dir with the folder for the clips"
                               : "--clip-dir needs --record-clips with the clips to record";
        return false;
    }
    // Testing clipSource is enough: past the check above, clipDir is set exactly when it is.
    if (out.clipSource && out.screenshotDir) {
        error = "--record-clips and --screenshot cannot be used together";
        return false;
    }
    // Both or neither again. A list that is not empty is proof of --at, because ParseTimes refuses
    // an empty value.
    if (out.screenshotDir.has_value() != !out.shotTimes.empty()) {
        error = out.screenshotDir ? "--screenshot needs --at with the seconds to shoot at"
                                  : "--at needs --screenshot with the folder for the pictures";
        return false;
    }
    // --at and --shot-objects need no mention here, since the checks above let them through only
    // together with --screenshot.
    if (out.replayFile && (out.screenshotDir || out.recordFile || out.bot)) {
        error = "--replay plays a replay back on its own: not with --screenshot, --record or --bot";
        return false;
    }
    return true;
}

}  // namespace app
