// The built app drawing the game: offscreen pictures of a played run (no display needed), and
// a window under a virtual X server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/sdk/test_ad_overlay.hpp"
#include "tests/app/app_process.hpp"
#include "tests/app/shot_pictures.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

class AppWindowTest : public ::testing::Test {
  protected:
    AppRun Run(std::vector<std::string> args, const std::vector<std::string>& launcher = {}) const {
        args.insert(args.begin(), {"--data-dir", (folder.Path() / "data").string()});
        return RunApp(args, folder.Path(), launcher);
    }
    std::filesystem::path Shots() const { return folder.Path() / "shots"; }

    engine::testing::TempDir folder;
};

// The bot's run drawn at two moments: as the run starts and three seconds into it. Each
// picture is the asked size, not of one colour, and shows the road's colour where a line along
// the road, a fifth of its width right of the centre (clear of the painted centre line), lands
// in it by the camera the shot was taken with, between the camera and the ant.
TEST_F(AppWindowTest, ScreenshotsOfAPlayedRunShowTheRoadWhereTheCameraPutsIt) {
    const AppRun run =
        Run({"--screenshot", Shots().string(), "--at", "3,6", "--bot", "--seed", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Json list = ReadJson(Shots() / "shots.json");
    ASSERT_TRUE(list.contains("shots")) << run.output;
    ASSERT_EQ(list["shots"].size(), 2u);
    const auto colours = MaterialColours();
    ASSERT_TRUE(colours.contains("Road")) << "no Road material in the game's sources";

    for (const Json& shot : list["shots"]) {
        SCOPED_TRACE(shot.at("file").get<std::string>());
        const Picture picture = ReadPng(Shots() / shot.at("file").get<std::string>());
        ASSERT_EQ(picture.width, 540);
        ASSERT_EQ(picture.height, 960);
        std::set<int> distinct;
        for (int y = 0; y < picture.height; y += 8) {
            for (int x = 0; x < picture.width; x += 8) {
                const glm::ivec3 c = picture.At(x, y);
                distinct.insert(c.r << 16 | c.g << 8 | c.b);
            }
        }
        EXPECT_GE(distinct.size(), 2u) << "a blank or one-coloured picture";

        // The camera runs behind the ant and above it, looking ahead and down.
        const std::vector<float> camera = shot.at("camera").at("position");
        const std::vector<float> player = shot.at("player");
        const std::vector<float> forward = shot.at("camera").at("forward");
        EXPECT_LT(camera[2], player[2]);
        EXPECT_GT(camera[1], player[1]);
        EXPECT_GT(forward[2], 0.5f);
        EXPECT_LT(forward[1], -0.3f);

        // A line along the level-1 road (1.5 wide) between the camera and the ant's box, off
        // the dashed centre line, where the banner does not cover it.
        int onRoad = 0, seen = 0;
        for (float z = camera[2] + 0.3f; z < player[2] - 0.8f; z += 0.05f) {
            glm::ivec2 p;
            if (!Project(shot, {0.3f, 0, z}, p) || UnderBottomBanner(picture, p)) continue;
            ++seen;
            if (NearestMaterial(picture.At(p.x, p.y), colours) == "Road") ++onRoad;
        }
        ASSERT_GE(seen, 2) << "the road between the camera and the ant is out of the picture";
        EXPECT_GE(onRoad, seen * 3 / 4) << onRoad << " of " << seen << " points on the road";
    }
}

// The game time of the first "interstitial ad shown" line of a timeline.
std::optional<double> FirstInterstitialShown(const std::string& output) {
    static const std::regex line(R"(([0-9]+\.[0-9]+) s  interstitial ad shown)");
    std::smatch match;
    if (!std::regex_search(output, match, line)) return std::nullopt;
    return std::stod(match[1].str());
}

// The pacing's first interstitial (after the third clear, with the desktop config) as a player
// sees it: the test network's card in the middle of the picture in its colour, the game
// dimmed around it. Game time stands still while the ad is up, and the timeline prints the
// moment it was displayed (to a hundredth), so a picture a hundredth earlier is taken with the
// ad on screen: in the frame of the show or of its display.
TEST_F(AppWindowTest, TheInterstitialThePacingShowsIsOnThePicture) {
    const std::vector<std::string> play{"--bot", "--seed", "3", "--at"};
    std::vector<std::string> first{"--screenshot", (folder.Path() / "first").string()};
    first.insert(first.end(), play.begin(), play.end());
    first.push_back("100");
    const AppRun scout = Run(first);
    ASSERT_EQ(scout.exitCode, 0) << scout.output;
    const std::optional<double> shown = FirstInterstitialShown(scout.output);
    ASSERT_TRUE(shown) << "no interstitial in the first 100 s:\n" << scout.output;

    std::filesystem::remove_all(folder.Path() / "data");  // the same fresh install again
    char at[32];
    std::snprintf(at, sizeof at, "%.2f", *shown - 0.01);
    std::vector<std::string> again{"--screenshot", Shots().string()};
    again.insert(again.end(), play.begin(), play.end());
    again.push_back(at);
    const AppRun run = Run(again);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FirstInterstitialShown(run.output), shown) << "the same run as the first";
    const size_t adShown = run.output.find("interstitial ad shown");
    const size_t shot = run.output.find("screenshot ");
    const size_t adClosed = run.output.find("interstitial ad closed");
    ASSERT_NE(shot, std::string::npos) << run.output;
    EXPECT_TRUE(adShown == std::string::npos || adShown < shot) << run.output;
    EXPECT_TRUE(adClosed == std::string::npos || shot < adClosed) << run.output;

    const Picture picture = ReadPng(Shots() / ("shot-" + std::string(at) + ".png"));
    ASSERT_EQ(picture.width, 540);
    ASSERT_EQ(picture.height, 960);
    const glm::ivec3 centre = picture.At(270, 480);
    EXPECT_TRUE(Near(centre, Rgb(engine::TestAdOverlay::kCardColor)))
        << "the card's centre is " << centre.r << "," << centre.g << "," << centre.b;
    // Beside the card (a strip 40 pixels wide at each side) the game is darkened.
    for (const int x : {10, 530}) {
        const glm::ivec3 dimmed = picture.At(x, 480);
        EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 3 * 60) << x;
    }
}

// A window of another shape keeps the game's 9:16 picture in the middle, black bars beside.
TEST_F(AppWindowTest, AWideSizeLetterboxesThePictureWithBlackBars) {
    const AppRun run = Run({"--screenshot", Shots().string(), "--at", "4", "--size", "800x600"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture picture = ReadPng(Shots() / "shot-4.00.png");
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    const int barWidth = (800 - 600 * 9 / 16) / 2;  // 231 pixels each side
    for (int y = 0; y < 600; y += 50) {
        EXPECT_EQ(picture.At(barWidth - 1, y), glm::ivec3(0)) << y;
        EXPECT_EQ(picture.At(800 - barWidth, y), glm::ivec3(0)) << y;
        EXPECT_NE(picture.At(400, y), glm::ivec3(0)) << y;
    }
}

TEST_F(AppWindowTest, WithoutADisplayTheAppSaysSoInOneLineAndRunsHeadless) {
    const AppRun run = Run({"--seconds", "0.5"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("brovik: window: no display to open a window on (neither "
                                      "DISPLAY nor WAYLAND_DISPLAY is set); running headless "
                                      "instead\n"));
    EXPECT_THAT(run.output, HasSubstr("title screen: stage 1"));
}

// The window under a virtual X server: the bot plays for a few seconds, the app quits by
// itself, its settings are saved and the frame report is printed.
TEST_F(AppWindowTest, AWindowUnderXvfbPlaysAndSavesTheSettingsWhenItCloses) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (Debian xvfb): no virtual X server to open "
                        "the window on";
    }
    const AppRun run = Run({"--bot", "--seconds", "3", "--frame-report", "--seed", "3"},
                           {"xvfb-run", "-a", "-s", "-screen 0 720x1280x24"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("brovik: a 540x960 window on OpenGL ES 3"));
    EXPECT_THAT(run.output, HasSubstr("run start: stage 1"));
    EXPECT_THAT(run.output, HasSubstr("brovik: stopped after 3 s of the game scene"));
    EXPECT_THAT(run.output, HasSubstr("brovik: frame report: "));
    EXPECT_THAT(run.output, HasSubstr("brovik: settings are kept in"));
    const Json settings = ReadJson(folder.Path() / "data" / "settings.json");
    ASSERT_TRUE(settings.contains("values")) << run.output;
    // The retention day is stamped in the first frame of the game scene; it is on disk, so
    // the quit moment flushed the store.
    EXPECT_TRUE(settings["values"].contains("retentionStamp")) << settings.dump();
}

}  // namespace
}  // namespace app::test
