#pragma once
// The settings store of the running engine, as game code reaches it:
//   Settings::Store().GetInt("StageLevel", 0)
// The app points it at a file in the data directory; without a file (tests, tools) it keeps
// values in memory only. The store is flushed when the application loses focus or quits,
// because phones end background apps without a quit moment.

#include <filesystem>
#include <functional>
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
    // Called after every Flush that had a file to write, with whether it was written: a
    // platform whose files need one more step to last (a browser's IndexedDB) takes it here.
    void SetFlushListener(std::function<void(bool written)> listener) {
        flushListener_ = std::move(listener);
    }

    static SettingsStore& Store() { return Engine::Current().GetService<Settings>().store(); }
    static bool FlushStore() { return Engine::Current().GetService<Settings>().Flush(); }

    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

  private:
    SettingsStore store_;
    bool hasFile_ = false;
    std::function<void(bool)> flushListener_;
};

}  // namespace engine
