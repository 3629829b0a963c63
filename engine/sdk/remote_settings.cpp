/*
 * Serves boolean switches from a local JSON file. Fetch only queues the read; OnPhase runs it in a
 * Services phase, where ReadFile replaces the values and onFetchCompleted then reports the
 * outcome. GetBool answers from the values of the latest read and falls back to the caller's
 * default.
 */
#include "engine/sdk/remote_settings.hpp"

#include "engine/log/log.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

namespace engine {
namespace {

// Remote settings are a handful of switches; a file this large is not one.
constexpr size_t kMaxFileBytes = 64 * 1024;

}  // namespace

DesktopRemoteSettings::DesktopRemoteSettings(Engine& engine, std::filesystem::path file)
    : deferred_(engine.clock()), file_(std::move(file)) {
    Fetch();
}

void DesktopRemoteSettings::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

void DesktopRemoteSettings::Fetch() {
    // Because the read is deferred, a handler attached after construction but before that Services
    // phase still hears the first result.
    deferred_.NextFrame([this] {
        const bool succeeded = ReadFile();
        onFetchCompleted.Raise(succeeded);
    });
}

bool DesktopRemoteSettings::ReadFile() {
    // Cleared before anything can fail, so a failed fetch leaves defaults rather than the previous
    // values, and each fetch allows a key to be warned about again.
    values_ = nlohmann::json::object();
    warnedKeys_.clear();
    if (file_.empty()) return true;
    std::string bytes;
    if (std::error_code error = ReadWholeFile(file_, kMaxFileBytes, bytes)) {
        // A missing file, like an empty path, counts as success with no settings; only a file that
        // exists but cannot be used reports false.
        if (error == std::errc::no_such_file_or_directory) {
            Log::Info("remote settings: no file " + QuotedPath(file_) + "; using defaults");
            return true;
        }
        const std::string reason = error == std::errc::file_too_large
                                       ? "it is larger than " + std::to_string(kMaxFileBytes) +
                                             " bytes, the cap for a remote settings file"
                                       : error.message();
        Log::Warning("remote settings: cannot read " + QuotedPath(file_) + ": " + reason +
                     "; using defaults");
        return false;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(std::string_view(bytes));
    } catch (const nlohmann::json::exception& failure) {
        // The parser's message quotes the bytes it stopped at, which may be anything.
        Log::Warning("remote settings: " + QuotedPath(file_) + " is not valid JSON: " +
                     EscapeForLog(failure.what(), 200) + "; using defaults");
        return false;
    }
    if (!doc.is_object()) {
        Log::Warning("remote settings: " + QuotedPath(file_) + " holds " + doc.type_name() +
                     ", not an object of settings; using defaults");
        return false;
    }
    values_ = std::move(doc);
    Log::Info("remote settings: " + std::to_string(values_.size()) + " values fetched from " +
              QuotedPath(file_));
    return true;
}

// Nothing is converted: a value of 1 or "true" gives the default, just as an absent key does, but
// with a warning.
bool DesktopRemoteSettings::GetBool(std::string key, bool def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (it->is_boolean()) return it->get<bool>();
    // insert reports true only for a new key, so repeated queries log once per fetch.
    if (warnedKeys_.insert(key).second) {
        Log::Warning(
            "remote settings: " + QuotedPath(file_) + " key '" + EscapeForLog(key) + "' is " +
            EscapeForLog(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 60) +
            ", not true or false; using the default " + (def ? "true" : "false"));
    }
    return def;
}

}  // namespace engine
