/*
 * Drives a headless game one frame at a time and sums up a stage from the moments the timeline
 * records. Frame is the one step in which the bot, the engine and the timeline move on together,
 * and both RunUntil and PlayStage advance through it. PlayStage tallies what was recorded since it
 * began, so its result does not mix with stages played earlier in the same session.
 */
#include "tools/bot/session.hpp"

#include "engine/core/time.hpp"
#include "game/stage/stage_manager.hpp"

namespace bot {

Session::Session(engine::HeadlessRunner& runner, BotOptions options)
    : runner_(runner), bot_(runner.Pointer(), options) {}

void Session::Frame() {
    bot_.BeforeFrame();
    runner_.RunFrames(1);
    timeline_.Observe();
}

bool Session::RunUntil(const std::function<bool()>& holds, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (holds()) return true;
        Frame();
    }
    // The last frame run may have made it true; with maxFrames 0 this is the only check.
    return holds();
}

StageResult Session::PlayStage(int maxFrames) {
    StageResult r;
    if (const StageManager* stages = StageManager::instance.Get()) {
        r.stage = stages->GetFBStageLevel();
        r.layout = stages->GetStageLevel();
    }
    const int64_t startFrame = runner_.FramesRun();
    const double startTime = engine::Time::Now();
    // Moments already in the list belong to earlier play, so reading starts behind them.
    size_t seen = timeline_.Size();
    for (int i = 0; i < maxFrames && !r.cleared; ++i) {
        Frame();
        const auto& moments = timeline_.Moments();
        if (moments.size() < seen) seen = 0;  // trimmed by the owner meanwhile
        for (; seen < moments.size(); ++seen) {
            const Moment& m = moments[seen];
            switch (m.kind) {
                case MomentKind::RunStart:
                    ++r.attempts;
                    break;
                case MomentKind::Fail:
                    ++r.fails;
                    break;
                case MomentKind::EndLine:
                    r.endLevel = m.value;
                    r.endGold = m.total;
                    break;
                case MomentKind::BrickStacked:
                    r.bricks = m.value;
                    break;
                case MomentKind::NextStage:
                    r.cleared = true;
                    break;
                default:
                    break;
            }
        }
    }
    r.frames = runner_.FramesRun() - startFrame;
    r.gameSeconds = engine::Time::Now() - startTime;
    return r;
}

}  // namespace bot
