/*
 * Records analytics events on the local machine as JSON, one object per line, appended to a file
 * in the given directory or, failing that, the data directory. The path is fixed at construction,
 * but the file is opened by the first event that needs it and then stays open. Each event is built
 * whole in memory before it is appended, stamped with the user id held at that moment, so
 * SetUserId affects later events only. Dependency checks take a separate path: their answers wait
 * in a deferred queue that runs only when OnPhase receives the Services phase. Recording problems
 * go to the log, and Record returns nothing to its caller.
 */
#include "engine/sdk/analytics.hpp"

#include <chrono>
#include <cmath>

#include "engine/json/json_writer.hpp"
#include "engine/log/log.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

constexpr size_t kMaxNameLength = 40;

// Length is counted in bytes, so 40 passes and 41 fails. "level_2" is accepted, while "2nd_level"
// fails on its first character and "level-2" on the hyphen.
bool IsValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isLetter(name.front())) return false;
    for (char c : name) {
        if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

int64_t UtcMillisNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Called while the constructor initialises its members, so a failed data directory lookup is
// caught here instead of ending construction. The empty path returned then is the sign for
// EnsureOpen to drop events.
std::filesystem::path EventFileIn(const std::filesystem::path& directory) {
    if (!directory.empty()) return directory / DesktopAnalytics::kFileName;
    try {
        return DataDirectory() / DesktopAnalytics::kFileName;
    } catch (const std::exception& failure) {
        Log::Warning(std::string("analytics: no data directory, events are not recorded: ") +
                     failure.what());
        return {};
    }
}

// A parameter carries its value under "text" or "number", so a reader can tell the type from the
// key.
void WriteParameter(json::Writer& out, const std::string& event, const AnalyticsParameter& p) {
    out.BeginObject().Key("name").Text(p.name);
    if (p.IsText()) {
        out.Key("text").Text(p.Text());
    } else if (std::isfinite(p.Number())) {
        out.Key("number").Number(p.Number());
    } else {
        // JSON has no notation for NaN or infinity. Writing null keeps the line parseable and
        // still shows that the parameter was sent.
        Log::Warning("analytics: event '" + event + "' parameter '" + p.name + "' is " +
                     std::to_string(p.Number()) + ", not a finite number; written as null");
        out.Key("number").Null();
    }
    out.EndObject();
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "available";
        case DependencyStatus::UnavailableDisabled:
            return "unavailable-disabled";
        case DependencyStatus::UnavailableInvalid:
            return "unavailable-invalid";
        case DependencyStatus::UnavailableMissing:
            return "unavailable-missing";
        case DependencyStatus::UnavailableUpdateRequired:
            return "unavailable-update-required";
        case DependencyStatus::UnavailableOther:
            break;
    }
    // Reached by UnavailableOther and also by a value outside the enumerators.
    return "unavailable-other";
}

DesktopAnalytics::DesktopAnalytics(Engine& engine, std::filesystem::path directory)
    : deferred_(engine.clock()), file_(EventFileIn(directory)) {}

void DesktopAnalytics::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

void DesktopAnalytics::CheckDependencies(std::function<void(DependencyStatus)> done) {
    // Deferring means the callback never runs inside this call, so callers can finish their own
    // set-up first. An empty callback is accepted.
    deferred_.NextFrame([done = std::move(done)] {
        Log::Info("analytics: dependencies available");
        if (done) done(DependencyStatus::Available);
    });
}

const AnalyticsApp& DesktopAnalytics::DefaultApp() {
    // The flag limits the log line to the first call; the same object is returned each time.
    if (!appSetUp_) {
        appSetUp_ = true;
        Log::Info("analytics: default app set up");
    }
    return app_;
}

void DesktopAnalytics::SetUserId(std::string userId) {
    userId_ = std::move(userId);
    // The log tells only whether an id is set, never the id itself.
    Log::Info(userId_.empty() ? "analytics: user id cleared" : "analytics: user id set");
}

void DesktopAnalytics::Record(std::string name, std::vector<AnalyticsParameter> parameters) {
    // Names are checked before the file is opened, so bad ones are reported even when nothing can
    // be written. A bad name only warns; the event is still recorded under it.
    WarnAboutNames(name, parameters);
    if (!EnsureOpen()) return;
    json::Writer line;
    line.BeginObject().Key("time").Integer(UtcMillisNow()).Key("event").Text(name);
    line.Key("params").BeginList();
    for (const AnalyticsParameter& p : parameters) WriteParameter(line, name, p);
    line.EndList().Key("user");
    // An empty id means no user and is written as null, not as an empty text.
    if (userId_.empty()) {
        line.Null();
    } else {
        line.Text(userId_);
    }
    line.EndObject();
    // The writer replaces invalid UTF-8, which keeps one bad string from losing the whole event.
    std::string why;
    const std::error_code failed = out_.AppendLine(line.Result(), why);
    // One warning for a run of failures (a full disk fails every event until space is freed).
    if (failed && !writeFailing_) {
        Log::Warning("analytics: event '" + name + "' is not recorded: " + why);
    } else if (!failed && writeFailing_) {
        Log::Info("analytics: events are recorded again in '" + file_.string() + "'");
    }
    // Remembering the last result makes the log report changes only: fail, fail, succeed gives one
    // warning, then one recovery message.
    writeFailing_ = static_cast<bool>(failed);
}

// Runs for each event, so a failed open is tried again by the next one and recording can start
// late, once the cause is gone.
bool DesktopAnalytics::EnsureOpen() {
    if (out_.IsOpen()) return true;
    // Silent because EventFileIn has already warned about the missing directory.
    if (file_.empty()) return false;
    std::string why;
    if (const std::error_code error = CreatePrivateDirectories(file_.parent_path())) {
        why = "cannot open '" + file_.string() + "': " + error.message();
    } else if (!out_.Open(file_, why)) {
        return true;
    }
    // Without this flag, the retries would repeat the same warning for each event.
    if (!warnedAboutFile_) {
        warnedAboutFile_ = true;
        Log::Warning("analytics: " + why + "; events are not recorded");
    }
    return false;
}

void DesktopAnalytics::WarnAboutNames(const std::string& name,
                                      const std::vector<AnalyticsParameter>& parameters) const {
    static constexpr const char* kRule =
        ": use letters, digits and '_', start with a letter, at most 40 characters";
    if (!IsValidName(name))
        Log::Warning("analytics: event name '" + name + "' is not valid" + kRule);
    for (const AnalyticsParameter& p : parameters) {
        if (!IsValidName(p.name)) {
            Log::Warning("analytics: event '" + name + "' parameter name '" + p.name +
                         "' is not valid" + kRule);
        }
    }
}

}  // namespace engine
