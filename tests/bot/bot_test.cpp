// The bot on the real game scene: every layout cleared from a fresh install, and careless
// runs that fail and are retried.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/settings/settings.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/bot/stage_rules.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace bot_test {
namespace {

using bot::HeadlessGame;
using bot::MomentKind;
using bot::Session;
using bot::StageResult;

std::vector<int> StatueBricks() {
    std::vector<int> bricks;
    const StatueManager* statues = StatueManager::instance.Get();
    if (!statues) return bricks;
    for (int i = 0; i < statues->StatueCount(); ++i) {
        bricks.push_back(statues->Statue(i)->ChildCount());
    }
    return bricks;
}

engine::SettingsStore& Store(HeadlessGame& game) {
    return game.GetEngine().GetService<engine::Settings>().store();
}

std::string Errors(const engine::LogCapture& log) {
    std::string all;
    for (const std::string& line : log.Texts(engine::LogLevel::Error)) all += line + "\n";
    return all;
}

int Count(const Session& session, MomentKind kind) {
    int n = 0;
    for (const auto& m : session.GetTimeline().Moments()) {
        n += m.kind == kind;
    }
    return n;
}

TEST(Bot, ClearsEveryLayoutFromAFreshInstallGiantWithGoldStacked) {
    engine::LogCapture log;
    HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    const std::vector<int> bricks = StatueBricks();
    ASSERT_GE(bricks.size(), 5u);
    StatueRules rules(bricks, StatueManager::kKingBricks);
    Session session(game.Runner());
    int gold = 0;

    // 28 stages in a row from stage 1 play layouts 0 to 27 once each.
    for (int stage = 1; stage <= 28; ++stage) {
        const StageResult r = session.PlayStage();
        SCOPED_TRACE("stage " + std::to_string(stage) + " (layout " + std::to_string(r.layout) +
                     ")");
        ASSERT_TRUE(r.cleared) << "not cleared in " << r.frames << " frames, " << r.attempts
                               << " runs, " << r.fails << " fails";
        EXPECT_EQ(r.stage, stage);
        EXPECT_EQ(r.layout, stage - 1);
        EXPECT_EQ(r.endLevel, 3) << "the ant was not giant at the end line";
        EXPECT_GT(r.endGold, 0) << "no gold carried to the statue";
        EXPECT_EQ(r.bricks, r.endGold) << "not every gold piece landed on the statue";
        rules.Clear(r.endGold);
        EXPECT_EQ(ProgressMismatch(StoredProgress::Read(Store(game)), stage, rules), "");
        std::printf("stage %2d, layout %2d: %2d gold stacked, %d run(s), %.1f s of game time\n",
                    r.stage, r.layout, r.endGold, r.attempts, r.gameSeconds);
        gold += r.endGold;
    }
    std::printf("%d gold in 28 stages\n", gold);
    EXPECT_EQ(Store(game).GetInt("StageLevel", -1), 9) << "after layout 27 the stages go on at 9";
    EXPECT_EQ(Count(session, MomentKind::Fail), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors(log);
}

// Careless runs into obstacles while the ant is small: the run fails, the world is reset
// behind the fail screen, and the stage waits on its title screen to be played again; the
// careful retry then clears it. On layouts whose small-ant sections hold a walker (0),
// hammers, swingers, barriers, rocks and a golfer (13), and killers (27).
TEST(Bot, CarelessRunsFailAndTheRetryClearsTheStage) {
    for (int layout : {0, 13, 27}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        engine::LogCapture log;
        HeadlessGame game;
        Store(game).SetInt("StageLevel", layout);
        Store(game).SetInt("FBStageLevel", layout + 1);
        std::string error;
        ASSERT_TRUE(game.Boot(error)) << error;
        StatueRules rules(StatueBricks(), StatueManager::kKingBricks);
        Session session(game.Runner(), bot::BotOptions{.mode = bot::Mode::Careless});

        // Two careless runs, each ending in a fail and the title screen coming back.
        for (int run = 1; run <= 2; ++run) {
            ASSERT_TRUE(session.RunUntil([&] { return Count(session, MomentKind::Retry) == run; },
                                         60 * 120))
                << "careless run " << run << " did not end in a fail and a retry";
            EXPECT_EQ(Count(session, MomentKind::Fail), run);
            EXPECT_EQ(Count(session, MomentKind::EndLine), 0);
            // Nothing of the stage is stored by a fail.
            EXPECT_EQ(Store(game).GetInt("StageLevel", -1), layout);
            EXPECT_EQ(Store(game).GetInt("FBStageLevel", -1), layout + 1);
        }

        session.GetBot().SetMode(bot::Mode::Careful);
        const StageResult r = session.PlayStage();
        ASSERT_TRUE(r.cleared) << "the retry did not clear the stage";
        EXPECT_EQ(Count(session, MomentKind::RunStart), 3);
        EXPECT_EQ(r.fails, 0);
        EXPECT_EQ(r.endLevel, 3);
        EXPECT_GT(r.endGold, 0);
        rules.Clear(r.endGold);
        EXPECT_EQ(ProgressMismatch(StoredProgress::Read(Store(game)), layout + 1, rules), "");
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors(log);
    }
}

}  // namespace
}  // namespace bot_test
