// The app's headless play session on the real game scene: the timeline it prints for a stage,
// and the stop after --seconds.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/play_session.hpp"
#include "tools/bot/headless_game.hpp"

namespace bot_test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The index of the first line at or after `from` that contains `part`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& part, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        if (lines[i].find(part) != std::string::npos) return i;
    }
    return -1;
}

TEST(PlaySession, PrintsTheStagesTimelineInOrderWithGameTimes) {
    bot::HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    std::ostringstream out;
    ASSERT_TRUE(app::RunPlaySession(game.Runner(), {.stages = 1}, out)) << out.str();
    const std::vector<std::string> lines = Lines(out.str());

    // The moments of a cleared stage, in the order they happen.
    int at = 0;
    for (const char* moment :
         {"title screen: stage 1 (layout 0), statue 1 at 0%", "run start: stage 1 (layout 0)",
          "growth to level 2", "growth to level 3", "gold taken: ", "end line at level 3 with ",
          "brick stacked (1 of ", "stage clear: statue 1 at ",
          "next stage: stage 2 (layout 1) on the title screen", "play: 1 stage cleared in "}) {
        const int found = Find(lines, moment, at);
        ASSERT_GE(found, 0) << "no \"" << moment << "\" after line " << at << ":\n" << out.str();
        at = found + 1;
    }
    // Every moment has its game time, and time only goes forward.
    double last = 0;
    for (const std::string& line : lines) {
        if (line.rfind("play:", 0) == 0) continue;
        const double t = std::stod(line);
        EXPECT_GE(t, last) << line;
        last = t;
        EXPECT_NE(line.find(" s  "), std::string::npos) << line;
    }
}

TEST(PlaySession, StopsAfterTheGivenSecondsWithStagesLeft) {
    bot::HeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;
    std::ostringstream out;
    ASSERT_TRUE(app::RunPlaySession(game.Runner(), {.stages = 3, .maxSeconds = 8}, out));
    EXPECT_NE(out.str().find("run start: stage 1 (layout 0)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("play: 0 stages cleared"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("play: stopped after 8 s of the game scene (--seconds)"),
              std::string::npos);
    // The 8 s are counted from the title screen, after the splash's 2.6 s.
    EXPECT_GE(game.Runner().FramesRun(), (8 + 2.5) * 60);
    EXPECT_LE(game.Runner().FramesRun(), (8 + 3) * 60);
}

}  // namespace
}  // namespace bot_test
