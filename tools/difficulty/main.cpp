// difficulty: plays the layouts with bots of three player profiles and writes a difficulty
// report (an HTML page with plots and CSV files). Every attempt is a fresh install with fixed
// seeds, so a report is the same each time it is made; the attempts are shared out among
// worker processes (one engine each), which send their results back over pipes.
//
//   difficulty [--layouts 0-27] [--runs 20] [--profiles careful,average,careless]
//              [--jobs N] [--out difficulty-report]

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/log/log.hpp"
#include "tools/common/tool_args.hpp"
#include "tools/difficulty/attempt.hpp"
#include "tools/difficulty/report.hpp"

namespace {

// The upper bound that ParseLayouts checks against. The usage text, its error message and the
// default in ReadOptions spell out the same range as "0-27", so all of them change together.
constexpr int kLayouts = 28;

const char* const kUsage =
    "usage: difficulty [options]\n"
    "Plays every layout with bots of three player profiles and writes a difficulty report.\n"
    "  --layouts LIST   layouts to play: numbers and ranges, e.g. 0-27 or 3,5,9-12 (default: all)\n"
    "  --runs N         attempts per layout and profile (default 20)\n"
    "  --profiles LIST  careful, average, careless (default: all three)\n"
    "  --jobs N         worker processes (default: the number of cores)\n"
    "  --out DIR        where difficulty.html, difficulty.csv and attempts.csv go\n"
    "                   (default difficulty-report)\n"
    "  --help           this text\n";

// ReadOptions fills this. Afterwards the layouts are sorted and free of repeats, while the
// profiles keep the order they were given in, which PlayAll also uses to order the results.
struct Options {
    std::vector<int> layouts;
    int runs = 20;
    std::vector<bot::PlayerProfile> profiles;
    int jobs = 1;
    std::string out = "difficulty-report";
};

bool ParseLayouts(const std::string& text, std::vector<int>& out, std::string& error) {
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        int from = -1, to = -1;
        char extra = 0;
        // "9-12" reads two numbers and "9" reads one, so the range then ends where it starts. A
        // character after a full range makes the count 3, which is refused, as is an empty item.
        const int read = std::sscanf(item.c_str(), "%d-%d%c", &from, &to, &extra);
        if (read == 1) to = from;
        if ((read != 1 && read != 2) || from < 0 || to >= kLayouts || from > to) {
            error = "--layouts: \"" + item + "\" is not a layout or range within 0-27";
            return false;
        }
        // Overlapping items add a layout once: "3,1-4" collects 3, 1, 2, 4, and the sort below
        // turns that into 1, 2, 3, 4.
        for (int l = from; l <= to; ++l)
            if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
    std::sort(out.begin(), out.end());
    // The comma operator stores the message and then yields false, so an empty list fails with a
    // reason like any other error.
    return !out.empty() || (error = "--layouts names no layout", false);
}

bool ParseProfiles(const std::string& text, std::vector<bot::PlayerProfile>& out,
                   std::string& error) {
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        // The name must match exactly, and the whole profile is copied, so later code needs no
        // second look into the table.
        const auto* found =
            std::find_if(std::begin(bot::kPlayerProfiles), std::end(bot::kPlayerProfiles),
                         [&](const bot::PlayerProfile& p) { return item == p.name; });
        if (found == std::end(bot::kPlayerProfiles)) {
            error = "--profiles: \"" + item + "\" is not careful, average or careless";
            return false;
        }
        out.push_back(*found);
    }
    return !out.empty() || (error = "--profiles names no profile", false);
}

// An option that is absent leaves `out` as it was, so the caller must put the default there first.
bool ParseNumber(const tools::ToolArgs& args, const char* option, int low, int high, int& out,
                 std::string& error) {
    const std::string text = args.Value(option);
    if (text.empty()) return true;
    char extra = 0;
    int value = 0;
    // The extra %c catches trailing text: "20" reads one item and passes, "20x" reads two and is
    // refused, "abc" reads none.
    if (std::sscanf(text.c_str(), "%d%c", &value, &extra) != 1 || value < low || value > high) {
        error = std::string(option) + " wants a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", got \"" + text + "\"";
        return false;
    }
    out = value;
    return true;
}

bool ReadOptions(const tools::ToolArgs& args, Options& o, std::string& error) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. This has
    // to come before ParseNumber, which overwrites it only if --jobs was given.
    o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (const std::string out = args.Value("--out"); !out.empty()) o.out = out;
    const std::string layouts = args.Value("--layouts");
    const std::string profiles = args.Value("--profiles");
    // The chain stops at the first option that fails, so `error` keeps the message of that one.
    return ParseNumber(args, "--runs", 1, 1000, o.runs, error) &&
           ParseNumber(args, "--jobs", 1, 256, o.jobs, error) &&
           ParseLayouts(layouts.empty() ? "0-27" : layouts, o.layouts, error) &&
           ParseProfiles(profiles.empty() ? "careful,average,careless" : profiles, o.profiles,
                         error);
}

// Tabs separate the fields and a newline ends a record on the pipe, so either one inside free text
// would break the line apart for the reader.
std::string Clean(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return text;
}

// One attempt as one line of tab-separated fields, and back.
std::string Encode(const difficulty::AttemptResult& a) {
    std::ostringstream line;
    // The order of fields must match the reads in Decode. An attempt without a death still sends
    // 0, 0 and an empty actor, so the number of fields is fixed. Floats go out with the stream's
    // default six significant digits: 1234.567 arrives as 1234.57.
    line << a.spec.layout << '\t' << a.spec.profile.name << '\t' << a.spec.run << '\t' << a.cleared
         << '\t' << a.followersLevel1 << '\t' << a.followersLevel2 << '\t' << a.goldTaken << '\t'
         << a.goldAvailable << '\t' << a.roadLength << '\t' << a.startZ << '\t' << a.frames << '\t'
         << (a.death ? 1 : 0) << '\t' << (a.death ? a.death->roadZ : 0) << '\t'
         << (a.death ? Clean(a.death->actor) : "") << '\n';
    return line.str();
}

bool Decode(const std::string& line, const Options& o, difficulty::AttemptResult& a) {
    std::stringstream fields(line);
    std::string profile, actor;
    int hasDeath = 0;
    float deathZ = 0;
    // Extraction with >> stops at white space, so a profile name must be a single word. One
    // missing or malformed number fails the stream and thereby the whole line.
    fields >> a.spec.layout >> profile >> a.spec.run >> a.cleared >> a.followersLevel1 >>
        a.followersLevel2 >> a.goldTaken >> a.goldAvailable >> a.roadLength >> a.startZ >>
        a.frames >> hasDeath >> deathZ;
    if (!fields) return false;
    fields.get();  // the tab before the actor, which may hold spaces
    std::getline(fields, actor);
    const auto p = std::find_if(o.profiles.begin(), o.profiles.end(),
                                [&](const bot::PlayerProfile& x) { return profile == x.name; });
    if (p == o.profiles.end()) return false;
    // Only the name travels over the pipe; the full profile is taken from the parent's own
    // options.
    a.spec.profile = *p;
    if (hasDeath) a.death = difficulty::Death{deathZ, actor};
    return true;
}

std::vector<difficulty::AttemptSpec> AllAttempts(const Options& o) {
    std::vector<difficulty::AttemptSpec> specs;
    // Runs vary fastest, then profiles, then layouts. One layout with 3 profiles and 20 runs gives
    // 60 attempts in a row.
    for (int layout : o.layouts)
        for (const bot::PlayerProfile& profile : o.profiles)
            for (int run = 0; run < o.runs; ++run) specs.push_back({layout, profile, run});
    return specs;
}

// A worker: attempts w, w + jobs, ... written to `fd` one line each ("!" and the reason for
// one that could not be played).
[[noreturn]] void Work(const std::vector<difficulty::AttemptSpec>& specs, int w, int jobs, int fd) {
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    // With 4 jobs, worker 1 plays attempts 1, 5, 9 and so on. Each index belongs to exactly one
    // worker, and neighbouring attempts, often of the same layout, are spread over different
    // processes.
    for (size_t i = static_cast<size_t>(w); i < specs.size(); i += static_cast<size_t>(jobs)) {
        difficulty::AttemptResult result;
        std::string error;
        const std::string line = difficulty::PlayAttempt(specs[i], result, error)
                                     ? Encode(result)
                                     : "!" + Clean(error) + "\n";
        // A write to a pipe may take only part of the line, so the rest is sent again from where
        // it stopped. The exit status 3 on failure makes PlayAll return false.
        for (size_t sent = 0; sent < line.size();) {
            const ssize_t n = ::write(fd, line.data() + sent, line.size() - sent);
            if (n <= 0) _exit(3);
            sent += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    // _exit skips the exit handlers and stream buffers inherited from the parent, which a plain
    // exit would run and flush a second time in the child.
    _exit(0);
}

// The parent's side of one process. `fd` becomes -1 once its pipe has ended, and `pending` holds
// the bytes of a line whose newline has not arrived yet.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string pending;
};

// Forks the workers and gathers their lines, showing progress; false on a failed attempt.
bool PlayAll(const Options& o, std::vector<difficulty::AttemptResult>& results) {
    const std::vector<difficulty::AttemptSpec> specs = AllAttempts(o);
    // No more workers than attempts, so none is started without work. The option parsers refuse
    // empty lists and zero runs, so this is at least 1, which the stride in Work needs to move
    // forward.
    const int jobs = std::min<int>(o.jobs, static_cast<int>(specs.size()));
    std::vector<Worker> workers(static_cast<size_t>(jobs));
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // Work does not return, so the child never goes on with this loop. It sees the specs
            // through the memory copied by fork; only results need the pipe.
            Work(specs, w, jobs, fds[1]);
        }
        ::close(fds[1]);
        // The parent closed its write end just above. Otherwise read would never report the end of
        // the pipe, and workers forked later would inherit that end and hold it open too.
        workers[static_cast<size_t>(w)] = {pid, fds[0], ""};
    }
    bool ok = true;
    size_t open = workers.size();
    while (open > 0) {
        // Rebuilt each round from the pipes still open; the call then sleeps until one of them has
        // data or is closed.
        std::vector<pollfd> polls;
        for (const Worker& w : workers)
            if (w.fd >= 0) polls.push_back({w.fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), -1);
        for (Worker& w : workers) {
            if (w.fd < 0) continue;
            char buffer[4096];
            // The positions in `polls` no longer match those in `workers` once a pipe has closed,
            // so each worker is asked again with a zero timeout. That keeps the read from blocking
            // on a quiet one.
            pollfd probe{w.fd, POLLIN, 0};
            if (::poll(&probe, 1, 0) <= 0) continue;
            const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
            // The pipe has ended or failed. A half line left in `pending` is not counted, so the
            // size check at the end of this method fails.
            if (n <= 0) {
                ::close(w.fd);
                w.fd = -1;
                --open;
                continue;
            }
            // One read may bring several lines or stop inside one, so complete lines are cut off
            // the front and the remainder waits for the next read.
            w.pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = w.pending.find('\n')) != std::string::npos;) {
                const std::string line = w.pending.substr(0, end);
                w.pending.erase(0, end + 1);
                difficulty::AttemptResult r;
                // A result line starts with the layout number, so "!" cannot be mistaken for one.
                // Gathering goes on after a failure, so that the other workers can finish.
                if (line.starts_with("!")) {
                    std::cerr << "difficulty: " << line.substr(1) << "\n";
                    ok = false;
                } else if (Decode(line, o, r)) {
                    results.push_back(r);
                } else {
                    std::cerr << "difficulty: a worker sent an unreadable line\n";
                    ok = false;
                }
            }
            std::cerr << "\rdifficulty: played " << results.size() << " of " << specs.size()
                      << " attempts" << std::flush;
        }
    }
    std::cerr << "\n";
    // All pipes have ended by now, so the waits are short. A worker killed by a signal counts as
    // failed, just like a non-zero exit status.
    for (const Worker& w : workers) {
        int status = 0;
        ::waitpid(w.pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    // The same order whichever worker finished first.
    std::sort(results.begin(), results.end(), [&](const auto& a, const auto& b) {
        // Profiles are ranked by their place in the options, not by name, which gives back the
        // order of AllAttempts.
        auto profileIndex = [&](const bot::PlayerProfile& p) {
            return std::find_if(
                       o.profiles.begin(), o.profiles.end(),
                       [&](const bot::PlayerProfile& x) { return std::string(x.name) == p.name; }) -
                   o.profiles.begin();
        };
        return std::tuple(a.spec.layout, profileIndex(a.spec.profile), a.spec.run) <
               std::tuple(b.spec.layout, profileIndex(b.spec.profile), b.spec.run);
    });
    return ok && results.size() == specs.size();
}

}  // namespace

int main(int argc, char** argv) {
    tools::ToolArgs args;
    if (const auto status = tools::ExitStatusOf(tools::ParseToolArgs(
            argc, argv, "difficulty", kUsage,
            {"--layouts", "--runs", "--profiles", "--jobs", "--out"}, {}, args)))
        return *status;
    Options options;
    std::string error;
    if (!ReadOptions(args, options, error)) {
        std::cerr << "difficulty: " << error << "\n" << kUsage;
        return 2;
    }
    std::vector<difficulty::AttemptResult> results;
    // A single failed attempt means no report at all, so the figures never rest on a partial set.
    if (!PlayAll(options, results)) {
        std::cerr << "difficulty: some attempts could not be played (see above)\n";
        return 1;
    }
    const std::string title = "Brovik difficulty: " + std::to_string(options.layouts.size()) +
                              " layouts, " + std::to_string(options.runs) +
                              " attempts per layout and profile";
    if (!difficulty::WriteReport(options.out, results, title, error)) {
        std::cerr << "difficulty: " << error << "\n";
        return 1;
    }
    std::cout << "difficulty: " << results.size() << " attempts; the report is " << options.out
              << "/difficulty.html (and difficulty.csv, attempts.csv)\n";
    return 0;
}
