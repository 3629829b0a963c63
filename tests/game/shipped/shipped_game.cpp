/*
 * Prepares a headless game for the shipped tests: the constructor sets screen, remote flag and
 * settings file, Boot then loads the scenes and waits out the splash, and stored values may be
 * written in between.
 */
#include "tests/game/shipped/shipped_game.hpp"

#include "engine/input/input.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings.hpp"

namespace shipped_test {

ShippedGame::ShippedGame(const Launch& launch) {
    engine::Engine& e = game_.GetEngine();
    e.GetService<engine::Input>().SetScreenSize(launch.screen.x, launch.screen.y);
    auto* remote =
        dynamic_cast<engine::ScriptedRemoteSettings*>(e.FindService<engine::RemoteSettings>());
    // With any other remote settings service the cast gives null and the flag is left alone.
    if (remote) remote->values["Time"] = launch.remoteTime;
    if (!launch.settingsFile.empty()) e.GetService<engine::Settings>().UseFile(launch.settingsFile);
}

void ShippedGame::Boot() {
    std::string error;
    ASSERT_TRUE(game_.Boot(error)) << error;
    // The game scene's behaviours take their first frame, and the splash goes, uncovering
    // the HUD's buttons.
    game_.Runner().RunFrames(1);
    // Gives up after 1200 frames, 20 seconds at 60 frames a second.
    ASSERT_TRUE(game_.Runner().RunUntil([this] { return !Object("/SplashCanvas"); }, 60 * 20))
        << "the splash is still up";
}

engine::SettingsStore& ShippedGame::Store() {
    return game_.GetEngine().GetService<engine::Settings>().store();
}

std::string Errors(const engine::LogCapture& log) {
    std::string all;
    for (const std::string& line : log.Texts(engine::LogLevel::Error)) all += line + "\n";
    return all;
}

}  // namespace shipped_test
