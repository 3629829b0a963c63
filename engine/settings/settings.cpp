/*
 * Ties the settings store to a file and saves unsaved changes when the application loses focus or
 * quits.
 */
#include "engine/settings/settings.hpp"

namespace engine {

void Settings::UseFile(const std::filesystem::path& file) {
    // Builds a new store, so values set before this call are dropped, not merged.
    store_ = SettingsStore(file);
    store_.Load();
    hasFile_ = true;
}

bool Settings::Flush() {
    if (!hasFile_) return true;
    const bool written = store_.Flush();
    if (flushListener_) flushListener_(written);
    return written;
}

void Settings::OnApplicationFocus(bool focused) {
    if (!focused && store_.Dirty()) Flush();
}

void Settings::OnApplicationQuit() {
    if (store_.Dirty()) Flush();
}

}  // namespace engine
