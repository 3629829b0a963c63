// The remote flag "Time" on the shipped game: read in the boot scene, before the game scene's
// background is created, so that with the flag on the background takes its layout's depth
// offset at launch and again at every next stage; with it off the background never moves.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/scene_object.hpp"
#include "game/stage/bg_position_setter.hpp"
#include "game/stage/remote_setter.hpp"
#include "tests/game/shipped/shipped_game.hpp"
#include "tools/bot/session.hpp"

namespace shipped_test {
namespace {

class BackgroundDepth : public ::testing::TestWithParam<bool> {};

TEST_P(BackgroundDepth, FromLayoutTenTheBackgroundFollowsTheNextStageOnlyWithTheFlagOn) {
    const bool timeOn = GetParam();
    engine::LogCapture log;
    ShippedGame game(Launch{.remoteTime = timeOn});
    game.Store().SetInt("StageLevel", 10);
    game.Store().SetInt("FBStageLevel", 11);
    game.Boot();
    EXPECT_EQ(bool(RemoteSetter::timeTest), timeOn);
    engine::SceneObject* background = game.Object("/Background");
    ASSERT_NE(background, nullptr);
    const BGPositionSetter* setter = background->GetComponent<BGPositionSetter>();
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(setter->isShort, timeOn) << "the flag as it was when the background was created";
    ASSERT_NE(setter->posZ[10], setter->posZ[11]);

    auto expectedZ = [&](int layout) { return timeOn ? -setter->posZ[layout] : 0.0f; };
    EXPECT_FLOAT_EQ(background->Position().z, expectedZ(10));

    bot::Session session(game.Game().Runner());
    const bot::StageResult r = session.PlayStage();
    ASSERT_TRUE(r.cleared);
    ASSERT_EQ(game.Store().GetInt("StageLevel", -1), 11);
    EXPECT_FLOAT_EQ(background->Position().z, expectedZ(11));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0) << Errors(log);
}

INSTANTIATE_TEST_SUITE_P(Flag, BackgroundDepth, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("TimeOn") : std::string("TimeOff");
});

}  // namespace
}  // namespace shipped_test
