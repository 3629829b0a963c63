// The triangles the built game draws in a frame, on a real GL context at the phone's 720 x 1280
// with the built models: at the scene's heaviest moment (the last layout with the giant ant
// among running food men, golf balls in flight, all 30 dead ants and 20 workers out, see
// bench/game/heavy_moment.hpp) and through a whole stage of it played by the bot, no frame
// draws more than a phone's budget of 60,000 triangles in the main pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/heavy_moment.hpp"
#include "engine/log/log.hpp"
#include "engine/render/mesh_library.hpp"
#include "tests/engine/render/ui_frame_rig.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/session.hpp"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr int64_t kTriangleBudget = 60000;

class FrameBudget : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rig = engine::UiFrameRig::Create(kWidth, kHeight, error);
        ASSERT_TRUE(rig) << error;
        ASSERT_TRUE(bench::BootAtHeavyLayout(game, error)) << error;
        ASSERT_GT(engine::LoadBuiltModels(game.GetEngine(), bot::BuiltContentDir()), 20u);
        session = std::make_unique<bot::Session>(game.Runner());
    }

    // Draws the frame and keeps the most triangles seen, and when.
    void Draw() {
        engine::Shot shot;
        std::string error;
        ASSERT_TRUE(rig->Draw(game.GetEngine(), shot, error)) << error;
        if (shot.triangles > most) {
            most = shot.triangles;
            mostAtFrame = frames;
        }
    }

    std::unique_ptr<engine::UiFrameRig> rig;
    bot::HeadlessGame game;
    std::unique_ptr<bot::Session> session;
    int64_t most = 0;
    int mostAtFrame = 0;
    int frames = 0;
};

TEST_F(FrameBudget, TheHeaviestMomentDrawsAtMostTheBudget) {
    bench::HeavyMoment moment;
    std::string error;
    ASSERT_TRUE(bench::ReachHeavyMoment(game, *session, moment, error)) << error;
    EXPECT_GT(moment.workers + moment.deadAnts + moment.running, 0);
    // A second of it, every other frame.
    for (frames = 0; frames < 60; ++frames) {
        session->Frame();
        if (frames % 2 == 0) Draw();
    }
    EXPECT_GT(most, 0);
    EXPECT_LE(most, kTriangleBudget) << "at frame " << mostAtFrame << " of the moment";
    RecordProperty("mostTriangles", std::to_string(most));
}

bool NamesOurs(const std::string& line) {
    for (const char* prefix : {"\"Ant/", "\"Man/", "\"Tool/"}) {
        if (line.find(prefix) != std::string::npos) return true;
    }
    return false;
}

TEST_F(FrameBudget, AStageOfTheHeaviestLayoutDrawsAtMostTheBudgetInEveryFrame) {
    // The bot plays on from the title screen: the run, the growths, the food men, the end line
    // and the statue with its workers, every twentieth frame drawn.
    engine::LogCapture log;
    session->RunUntil(
        [&] {
            if (++frames % 20 == 0) Draw();
            return HasFatalFailure();
        },
        60 * 40);
    EXPECT_GT(most, 0);
    EXPECT_LE(most, kTriangleBudget) << "at frame " << mostAtFrame;
    RecordProperty("mostTriangles", std::to_string(most));
    // The ants, the people and their tools were drawn as models, each state they were in
    // with a clip of its own (the renderer says once of a stand-in box or a state without one).
    for (engine::LogLevel level : {engine::LogLevel::Info, engine::LogLevel::Warning}) {
        for (const std::string& line : log.Texts(level)) {
            EXPECT_FALSE(NamesOurs(line)) << line;
        }
    }
}

}  // namespace
