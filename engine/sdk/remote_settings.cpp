/*
 * Reads on/off settings from a JSON file and answers lookups from the copy in memory. Fetch only
 * queues the work; OnPhase runs it in the Services phase, where ReadFile replaces values_ and
 * onFetchCompleted is raised with the result. Until a first fetch has run, GetBool returns the
 * caller's default.
 */
#include "engine/sdk/remote_settings.hpp"

#include "engine/log/log.hpp"
#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

constexpr size_t kMaxFileBytes = 1 << 20;

std::string Quoted(const std::filesystem::path& file) {
    return "'" + file.string() + "'";
}

}  // namespace

DesktopRemoteSettings::DesktopRemoteSettings(Engine& engine, std::filesystem::path file)
    : deferred_(engine.clock()), file_(std::move(file)) {
    Fetch();
}

void DesktopRemoteSettings::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

void DesktopRemoteSettings::Fetch() {
    deferred_.NextFrame([this] {
        // ReadFile finishes before the event is raised, so handlers that call GetBool already see
        // the new values.
        const bool succeeded = ReadFile();
        onFetchCompleted.Raise(succeeded);
    });
}

bool DesktopRemoteSettings::ReadFile() {
    // The old values go first, so a failed fetch leaves an empty object, not the previous
    // settings. Clearing warnedKeys_ lets a key that still holds the wrong type warn again.
    values_ = nlohmann::json::object();
    warnedKeys_.clear();
    if (file_.empty()) return true;
    std::string bytes;
    if (std::error_code error = ReadWholeFile(file_, kMaxFileBytes, bytes)) {
        if (error == std::errc::no_such_file_or_directory) {
            Log::Info("remote settings: no file " + Quoted(file_) + "; using defaults");
            return true;
        }
        Log::Warning("remote settings: cannot read " + Quoted(file_) + ": " + error.message() +
                     "; using defaults");
        return false;
    }
    // Parsed into a local, so values_ stays an empty object when parsing fails or the root is,
    // say, an array.
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::exception& failure) {
        Log::Warning("remote settings: " + Quoted(file_) + " is not valid JSON: " + failure.what() +
                     "; using defaults");
        return false;
    }
    if (!doc.is_object()) {
        Log::Warning("remote settings: " + Quoted(file_) + " holds " + doc.type_name() +
                     ", not an object of settings; using defaults");
        return false;
    }
    values_ = std::move(doc);
    Log::Info("remote settings: " + std::to_string(values_.size()) + " values fetched from " +
              Quoted(file_));
    return true;
}

bool DesktopRemoteSettings::GetBool(std::string key, bool def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    // insert gives true only when the key was not in the set yet, so reading a bad key every frame
    // does not flood the log.
    if (warnedKeys_.insert(key).second) {
        Log::Warning("remote settings: " + Quoted(file_) + " key '" + key + "' is " +
                     it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                     ", not true or false; using the default " + (def ? "true" : "false"));
    }
    return def;
}

}  // namespace engine
