#pragma once
// Values the publisher can change without an app update (feature switches, ad pacing).
// Reads return the values of the last completed fetch, or the caller's default. Installed by
// the app with Engine::SetService<RemoteSettings>(...); main thread only; onFetchCompleted is
// raised on the main thread in the Services phase of a later frame than the fetch call.

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/service_event.hpp"
#include "engine/sdk/deferred_calls.hpp"

namespace engine {

class RemoteSettings : public Service {
  public:
    virtual bool GetBool(std::string key, bool def) = 0;
    virtual void Fetch() = 0;
    // True when the fetch succeeded (having no remote values at all counts as success).
    ServiceEvent<bool> onFetchCompleted;
};

// Values come from a JSON object in a file, e.g. {"interstitials_enabled": false}. A fetch
// starts on construction and completes in the Services phase of the first frame; Fetch()
// reads the file again. A missing file means no remote values (all defaults, no warning).
// A file that cannot be read or parsed, is larger than 64 KiB, or holds no object, gives a
// warning naming the file and the problem (the cap, for a file too large), then all defaults
// and a failed fetch. A key read as a bool that holds
// something else gives a warning (once per key and fetch) and the default.
class DesktopRemoteSettings final : public RemoteSettings, public System {
  public:
    DesktopRemoteSettings(Engine& engine, std::filesystem::path file);

    bool GetBool(std::string key, bool def) override;
    void Fetch() override;
    void OnPhase(Phase phase) override;

    const std::filesystem::path& File() const { return file_; }

  private:
    bool ReadFile();

    DeferredCalls deferred_;
    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    std::set<std::string> warnedKeys_;
};

}  // namespace engine
