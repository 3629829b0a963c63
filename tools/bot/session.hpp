#pragma once
// A bot playing a headless game: each frame the bot sets its finger, the engine runs the
// frame, and the timeline notes what happened.
//
//   bot::Session session(game.Runner());
//   bot::StageResult r = session.PlayStage();   // until the next stage's title screen

#include <cstdint>
#include <functional>

#include "engine/input/headless_runner.hpp"
#include "tools/bot/bot.hpp"
#include "tools/bot/timeline.hpp"

namespace bot {

struct StageResult {
    bool cleared = false;  // the stage counters moved on and the next title screen is up
    int stage = 0;         // the stage played (FBStageLevel) and its layout (StageLevel)
    int layout = 0;
    int attempts = 0;  // runs started
    int fails = 0;
    // At the end line: the ant's size level and the gold it carried (0 if never reached).
    int endLevel = 0;
    int endGold = 0;
    int bricks = 0;  // gold pieces that landed on the statue
    int64_t frames = 0;
    double gameSeconds = 0;
};

class Session {
  public:
    explicit Session(engine::HeadlessRunner& runner, BotOptions options = {});

    Bot& GetBot() { return bot_; }
    Timeline& GetTimeline() { return timeline_; }
    const Timeline& GetTimeline() const { return timeline_; }
    engine::HeadlessRunner& Runner() { return runner_; }

    // One frame: the bot's finger, the engine's frame, the timeline's look.
    void Frame();
    // Frames until `holds` is true (checked before each frame), at most `maxFrames`.
    bool RunUntil(const std::function<bool()>& holds, int maxFrames);

    // Plays the current stage, retrying after fails, until it is cleared and the next
    // stage's title screen is up; gives up after `maxFrames`.
    StageResult PlayStage(int maxFrames = 60 * 60 * 10);

  private:
    engine::HeadlessRunner& runner_;
    Bot bot_;
    Timeline timeline_;
};

}  // namespace bot
