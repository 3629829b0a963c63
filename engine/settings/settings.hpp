#pragma once
// The settings store of the running engine, as game code reaches it:
//   Settings::Store().GetInt("StageLevel", 0)
// The app points it at a file in the data directory; without a file (tests, tools) it keeps
// values in memory only. The store is flushed when the application loses focus or quits,
// because phones end background apps without a quit moment.

#include <filesystem>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/settings/settings_store.hpp"

namespace engine {

class Settings : public System {
  public:
    explicit Settings(Engine&) : store_(std::filesystem::path()) {}

    // Reads the file (see SettingsStore::Load for how bad files are handled).
    void UseFile(const std::filesystem::path& file);
    bool HasFile() const { return hasFile_; }
    SettingsStore& store() { return store_; }
    // Writes the store if it has a file; true when there was nothing to write.
    bool Flush();

    static SettingsStore& Store() { return Engine::Current().GetService<Settings>().store(); }
    static bool FlushStore() { return Engine::Current().GetService<Settings>().Flush(); }

    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

  private:
    SettingsStore store_;
    bool hasFile_ = false;
};

}  // namespace engine
