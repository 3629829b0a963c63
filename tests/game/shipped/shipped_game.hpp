#pragma once
// The shipped game for a test: the built content booted through the splash into the game
// scene, with the SDK test doubles, a screen size, the remote "Time" flag and a settings file
// chosen before the boot.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/math/types.hpp"
#include "engine/settings/settings_store.hpp"
#include "tools/bot/headless_game.hpp"

namespace shipped_test {

struct Launch {
    engine::Vec2 screen{1080, 1920};
    bool remoteTime = false;
    // The settings live in this file across launches; empty keeps them in memory.
    std::filesystem::path settingsFile{};
};

class ShippedGame {
  public:
    // Sets the launch up; stored values may be written before Boot.
    explicit ShippedGame(const Launch& launch);

    // Boots to the game scene's title screen, runs its first frame and waits for the splash to
    // go; a failure is a fatal test failure.
    void Boot();

    engine::Engine& GetEngine() { return game_.GetEngine(); }
    bot::HeadlessGame& Game() { return game_; }
    engine::SettingsStore& Store();
    // The object at a path of the active scene, or null.
    engine::SceneObject* Object(std::string_view path) { return GetEngine().FindObject(path); }

  private:
    bot::HeadlessGame game_;
};

// The error lines of a log, one per line.
std::string Errors(const engine::LogCapture& log);

}  // namespace shipped_test
