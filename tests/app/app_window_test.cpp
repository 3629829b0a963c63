// The built app drawing the game: offscreen pictures of a played run (no display needed), and
// a window under a virtual X server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/sdk/test_ad_overlay.hpp"
#include "tests/app/app_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    glm::ivec3 At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Picture ReadPng(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

Json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, false);
}

glm::ivec3 HexColour(const std::string& hex) {
    const unsigned long v = std::strtoul(hex.c_str() + 1, nullptr, 16);
    return {static_cast<int>(v >> 16 & 0xff), static_cast<int>(v >> 8 & 0xff),
            static_cast<int>(v & 0xff)};
}

// The colours of the game's materials as the scene's author set them, by name.
std::map<std::string, glm::ivec3> MaterialColours() {
    const Json game = ReadJson(std::filesystem::path(std::getenv("BROVIK_SOURCE_DIR")) /
                               "content/source/game/game.json");
    std::map<std::string, glm::ivec3> colours;
    for (const Json& m : game.at("materials")) colours[m.at("name")] = HexColour(m.at("color"));
    return colours;
}

// Of all the materials, the one whose colour is nearest to `pixel`.
// Sunlight and shade change how bright a lit surface comes out far more than its hue, so the
// material is the one of the nearest hue among those of about the pixel's brightness.
std::string NearestMaterial(glm::ivec3 pixel, const std::map<std::string, glm::ivec3>& colours) {
    const auto sum = [](glm::vec3 c) { return c.r + c.g + c.b + 1.0f; };
    const glm::vec3 seen(pixel);
    std::string best;
    float bestDistance = 1e9f;
    for (const auto& [name, colour] : colours) {
        const glm::vec3 authored(colour);
        const float brightness = sum(seen) / sum(authored);
        if (brightness < 0.4f || brightness > 1.8f) continue;
        const float d = glm::distance(seen / sum(seen), authored / sum(authored));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best;
}

// Where a world point lands in a shot, in pixels from the top-left; false when outside.
bool Project(const Json& shot, glm::vec3 world, glm::ivec2& pixel) {
    const std::vector<float> m = shot.at("camera").at("viewProjection");
    glm::mat4 viewProjection;
    for (int i = 0; i < 16; ++i) viewProjection[i / 4][i % 4] = m[i];
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1);
    if (clip.w <= 0) return false;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const std::vector<int> v = shot.at("viewport");
    const int height = shot.at("size")[1];
    pixel = {v[0] + static_cast<int>((ndc.x * 0.5f + 0.5f) * v[2]),
             height - v[1] - v[3] + static_cast<int>((0.5f - ndc.y * 0.5f) * v[3])};
    return std::abs(ndc.x) < 1 && std::abs(ndc.y) < 1;
}

glm::ivec3 Rgb(engine::Vec4 colour) {
    return glm::ivec3(glm::vec3(colour) * 255.0f + 0.5f);
}

bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance = 3) {
    const glm::ivec3 off = glm::abs(a - b);
    return std::max({off.r, off.g, off.b}) <= tolerance;
}

// Whether the test network's banner strip across the bottom of the picture (the HUD shows the
// banner from the start) hides the world at `pixel` (from the top-left): the pixel lies in
// the strip and the strip's corner has the banner's colour. The picture is one canvas wide.
bool UnderBottomBanner(const Picture& picture, glm::ivec2 pixel) {
    const int strip = static_cast<int>(engine::TestAdOverlay::kStripHeight * picture.width / 1080);
    return pixel.y >= picture.height - strip &&
           Near(picture.At(2, picture.height - 2), Rgb(engine::TestAdOverlay::kBannerColor));
}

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
// picture is the asked size, not of one colour, and shows the road's colour where the road's
// centre line lands in it by the camera the shot was taken with, between the camera and the
// ant.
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

        // The road's centre line between the camera and the ant's box, where the banner does
        // not cover it.
        int onRoad = 0, seen = 0;
        for (float z = camera[2] + 0.3f; z < player[2] - 0.8f; z += 0.05f) {
            glm::ivec2 p;
            if (!Project(shot, {0, 0, z}, p) || UnderBottomBanner(picture, p)) continue;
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
