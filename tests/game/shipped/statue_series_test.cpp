// The statue series across launches of the shipped game: a stage that finishes the last
// statue exactly marks the whole series as built, so the next launch, reading the settings
// file that stage flushed, shows every gold building.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/scene_object.hpp"
#include "game/statue/statue_manager.hpp"
#include "tests/game/shipped/shipped_game.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/bot/session.hpp"

namespace shipped_test {
namespace {

constexpr const char* kGoldBuildings = "/Background/Gold Buildings";
constexpr const char* kBackBuildings = "/Background/Back Buildings";

// The stage played from the last statue with `bricksClaimed` of its bricks taken.
bot::StageResult PlayOnTheLastStatue(ShippedGame& game, int bricksClaimed, int lastStatue) {
    game.Store().SetInt("StatueNum", lastStatue);
    game.Store().SetInt("BrickNum", bricksClaimed);
    game.Boot();
    bot::Session session(game.Game().Runner());
    return session.PlayStage();
}

TEST(StatueSeries, APerfectFinishOfTheLastStatueKeepsTheSkylineAtTheNextLaunch) {
    engine::testing::TempDir dir;
    const auto file = dir.Path() / "settings.json";
    engine::LogCapture log;

    // A first look: how many statues, and how many bricks the last one has.
    int last = 0;
    int lastBricks = 0;
    {
        ShippedGame look(Launch{});
        look.Boot();
        const StatueManager* statues = StatueManager::instance.Get();
        ASSERT_NE(statues, nullptr);
        last = statues->StatueCount() - 1;
        lastBricks = statues->Statue(last)->ChildCount();
    }

    // The first stage played on the last statue with as many bricks left as the gold it
    // brought the time before, until the gold finishes the statue exactly. The bot's runs
    // need not repeat to the piece, so a few tries are allowed.
    int bricksLeft = lastBricks;
    bool perfect = false;
    for (int attempt = 0; attempt < 4 && !perfect; ++attempt) {
        std::filesystem::remove(file);
        ShippedGame finish(Launch{.settingsFile = file});
        const bot::StageResult r = PlayOnTheLastStatue(finish, lastBricks - bricksLeft, last);
        ASSERT_TRUE(r.cleared);
        ASSERT_GT(r.endGold, 0);
        ASSERT_LT(r.endGold, lastBricks) << "the first stage's gold would finish a fresh statue";
        perfect = r.endGold == bricksLeft;
        bricksLeft = r.endGold;
    }
    ASSERT_TRUE(perfect) << "no stage finished the last statue exactly";
    engine::SettingsStore onDisk(file);
    onDisk.Load();
    EXPECT_EQ(onDisk.GetInt("StatueNum", -1), 0);
    EXPECT_EQ(onDisk.GetInt("BrickNum", -1), 0);
    EXPECT_EQ(onDisk.GetInt("FullStatue", 0), 1);

    ShippedGame relaunch(Launch{.settingsFile = file});
    relaunch.Boot();
    engine::SceneObject* goldBuildings = relaunch.Object(kGoldBuildings);
    engine::SceneObject* backBuildings = relaunch.Object(kBackBuildings);
    ASSERT_NE(goldBuildings, nullptr);
    ASSERT_NE(backBuildings, nullptr);
    ASSERT_GE(goldBuildings->ChildCount(), last + 1) << "a building per statue";
    for (engine::SceneObject* building : goldBuildings->Children()) {
        EXPECT_TRUE(building->ActiveSelf()) << building->Path();
    }
    for (engine::SceneObject* building : backBuildings->Children()) {
        EXPECT_FALSE(building->ActiveSelf()) << building->Path();
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors(log);
}

}  // namespace
}  // namespace shipped_test
