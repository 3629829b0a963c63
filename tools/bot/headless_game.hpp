#pragma once
// The whole game headless, as the app runs it but with the platform SDKs replaced by their
// test doubles (a local test ad network with a well-formed key, recording analytics,
// haptics and notifications, scripted review and remote settings) and the settings store in
// memory: every HeadlessGame is a fresh install. For the bot's tests, the soak and the
// benchmarks.
//
//   bot::HeadlessGame game;
//   std::string error;
//   if (!game.Boot(error)) ...            // the boot scene, then the game scene
//   bot::Session session(game.Runner());  // a bot that plays it

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/input/headless_runner.hpp"

namespace bot {

// The built content folder: $BROVIK_CONTENT_DIR if set, else the one built with this program.
std::filesystem::path BuiltContentDir();

struct HeadlessGameOptions {
    std::filesystem::path contentDir = BuiltContentDir();
    uint64_t seed = 7;
    // Engine log lines on stderr (sinks such as LogCapture get them either way).
    bool logToStderr = false;
};

class HeadlessGame {
  public:
    explicit HeadlessGame(HeadlessGameOptions options = {});
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Loads the content and the boot scene and runs until the game scene's title screen
    // waits for a touch. False, with the reason, when that does not happen.
    bool Boot(std::string& error);

    engine::HeadlessRunner& Runner() { return *runner_; }
    engine::Engine& GetEngine() { return runner_->GetEngine(); }

    // Empties what the SDK doubles have recorded so far (a long run keeps no history).
    void ForgetRecords();

  private:
    HeadlessGameOptions options_;
    std::unique_ptr<engine::HeadlessRunner> runner_;
};

}  // namespace bot
