#pragma once
// A settings store on a file of its own in a fresh directory, shared by the store's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/settings/settings_store.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine::testing {

// The texts of a JSON list that a child process sent back; empty if it sent none.
inline std::vector<std::string> Strings(const nlohmann::json& list) {
    std::vector<std::string> texts;
    if (!list.is_array()) return texts;
    for (const auto& text : list)
        texts.push_back(text.is_string() ? text.get<std::string>() : text.dump());
    return texts;
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return temp_.Path() / "settings.json"; }

    SettingsStore Reloaded() const {
        SettingsStore store(File());
        store.Load();
        return store;
    }

    // The names in the test's directory, sorted.
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir temp_;
};

}  // namespace engine::testing
