/*
 * Binds the store to a file, dropping unsaved values, and writes it on focus loss or quit only if
 * it is dirty.
 */
#include "engine/settings/settings.hpp"

namespace engine {

void Settings::UseFile(const std::filesystem::path& file) {
    store_ = SettingsStore(file);
    store_.Load();
    hasFile_ = true;
}

bool Settings::Flush() {
    return hasFile_ ? store_.Flush() : true;
}

void Settings::OnApplicationFocus(bool focused) {
    if (!focused && store_.Dirty()) Flush();
}

void Settings::OnApplicationQuit() {
    if (store_.Dirty()) Flush();
}

}  // namespace engine
