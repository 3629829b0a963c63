// The pictures a person checks, drawn by the built app offscreen while the bot plays (seed 3,
// so the same run every time): the title screen, a level-1 run with followers, level 2 after
// the growth, level 3 with food men, the statue being stacked, the clear screen and, in a
// careless run, the black fail fade. Each is checked for what must be seen there, by colour at
// the place where the camera the shot was taken with puts the thing: the road's hue under the
// road, the ant's colour on the ant, the followers behind it, the food men, the statue's
// bricks, the caption's ink inside its rectangle, the gauge's fill up to its amount.
//
// The moments come from the bot's timeline of stage 1 with seed 3 (run start 2.6 s, growth to
// level 2 at 9.4 s, level 3 at 16 s, the end line at 24.4 s, bricks stacked 26.4 to 26.9 s,
// the clear at 28.23 s and the next stage at 28.27 s; stage 2's run starts at 29.3 s and
// grows to level 3 at 42.6 s). Each test first checks that its shot shows the moment it is
// about (the ant's level, the HUD), so that a changed timeline says so instead of failing on
// colours.

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/video/video_clip.hpp"
#include "tests/app/app_process.hpp"
#include "tests/app/shot_pictures.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::test {
namespace {

using Json = nlohmann::json;

// The objects listed with each shot.
constexpr const char* kListed =
    "Player,Green Plane,Food Man,Brick,Level Text,Fill,Next Button,Preview";

// One app run's shots, by the moment asked for.
struct ShotRun {
    engine::testing::TempDir folder;
    AppRun run;
    std::map<std::string, Json> shots;  // "6.00" -> its entry of shots.json

    ShotRun(const std::string& at, std::vector<std::string> more) {
        std::vector<std::string> args = {"--data-dir",     (folder.Path() / "data").string(),
                                         "--screenshot",   (folder.Path() / "shots").string(),
                                         "--at",           at,
                                         "--seed",         "3",
                                         "--shot-objects", kListed};
        args.insert(args.end(), more.begin(), more.end());
        run = RunApp(args, folder.Path());
        const Json list = ReadJson(folder.Path() / "shots" / "shots.json");
        if (!list.contains("shots")) return;
        for (const Json& shot : list["shots"]) {
            const std::string file = shot.at("file");  // shot-6.00.png
            shots[file.substr(5, file.size() - 9)] = shot;
        }
    }
    Picture PictureOf(const Json& shot) const {
        return ReadPng(folder.Path() / "shots" / shot.at("file").get<std::string>());
    }
};

std::vector<float> Floats(const Json& value) {
    return value.get<std::vector<float>>();
}

glm::vec3 Vec(const Json& value) {
    const std::vector<float> v = Floats(value);
    return {v[0], v[1], v[2]};
}

// The listed objects of a shot whose path ends with `name` or has it as its last part's start.
std::vector<Json> Objects(const Json& shot, const std::string& beginning) {
    std::vector<Json> found;
    for (const Json& o : shot.at("objects")) {
        const std::string path = o.at("path");
        if (path.substr(path.rfind('/') + 1).starts_with(beginning)) found.push_back(o);
    }
    return found;
}

Json OnlyObject(const Json& shot, const std::string& path) {
    for (const Json& o : shot.at("objects"))
        if (o.at("path") == path) return o;
    return nullptr;
}

// The player ant's size level as its scale tells it: 1, 8 or 60 (Part of the shot's record).
int AntLevel(const Json& shot) {
    const Json player = OnlyObject(shot, "/Player");
    if (player.is_null()) return 0;
    const float scale = Vec(player.at("scale")).x;
    return scale > 30 ? 3 : scale > 4 ? 2 : 1;
}

// How many pixels of the square of half-size `radius` around `centre` show `material`.
int CountMaterial(const Picture& picture, glm::ivec2 centre, int radius,
                  const std::map<std::string, glm::ivec3>& colours,
                  const std::set<std::string>& materials) {
    int count = 0;
    for (int y = centre.y - radius; y <= centre.y + radius; ++y)
        for (int x = centre.x - radius; x <= centre.x + radius; ++x)
            if (picture.Inside({x, y}) &&
                materials.contains(NearestMaterial(picture.At(x, y), colours)))
                ++count;
    return count;
}

// A picture worth looking at: many colours, not mostly black, no colour covering nearly all.
void ExpectVaried(const Picture& picture) {
    ASSERT_GT(picture.width, 0) << "no picture";
    std::map<int, int> counts;
    int dark = 0, samples = 0;
    for (int y = 0; y < picture.height; y += 6) {
        for (int x = 0; x < picture.width; x += 6) {
            const glm::ivec3 c = picture.At(x, y);
            ++counts[(c.r / 8) << 10 | (c.g / 8) << 5 | (c.b / 8)];
            dark += std::max({c.r, c.g, c.b}) < 24;
            ++samples;
        }
    }
    int most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    EXPECT_GE(counts.size(), 40u) << "a picture of few colours";
    EXPECT_LT(most, samples * 9 / 10) << "one colour covers nearly all the picture";
    EXPECT_LT(dark, samples / 2) << "a mostly black picture";
}

// Stretches of the road before (+) and behind (-) the ant, in ant sizes.
using Spans = std::vector<std::pair<float, float>>;
// Behind the followers' rows and a little ahead of the ant.
const Spans kAroundTheBrood = {{-30, -0.8f}, {0.5f, 3}};
// At the end the camera looks past the ant at the statue stand, 70 ahead on the road: the
// road between the two.
const Spans kUpToTheStand = {{0.25f, 0.8f}};

// Points on the road plane (y 0) along lines 8 % of its width either side of its centre
// (clear of the painted lines) over `spans`, leaving out the road's ends and the top fifth of
// the picture (the HUD): nearly all of those in the picture show the road.
void ExpectRoadUnderTheRoad(const Json& shot, const Picture& picture,
                            const std::map<std::string, glm::ivec3>& colours, const Spans& spans) {
    const Json road = OnlyObject(shot, "/Road/Green Plane");
    ASSERT_FALSE(road.is_null());
    const glm::vec3 roadAt = Vec(road.at("position"));
    const glm::vec3 roadSize = Vec(road.at("scale"));
    const glm::vec3 player = Vec(shot.at("player"));
    const float size = Vec(OnlyObject(shot, "/Player").at("scale")).x;
    int seen = 0, onRoad = 0;
    for (float side : {-0.08f, 0.08f}) {
        for (const auto& [from, to] : spans) {
            for (float along = from; along <= to; along += (to - from) / 40) {
                const float z = player.z + along * size;
                if (std::abs(z - roadAt.z) > roadSize.z / 2) continue;
                glm::ivec2 p;
                if (!Project(shot, {side * roadSize.x, 0, z}, p) || p.y < picture.height / 5)
                    continue;
                ++seen;
                onRoad += NearestMaterial(picture.At(p.x, p.y), colours) == "Road";
            }
        }
    }
    ASSERT_GE(seen, 10) << "the road around the ant is out of the picture";
    EXPECT_GE(onRoad, seen * 3 / 4) << onRoad << " of " << seen << " points on the road";
}

// The ant's own colour on the ant, around its projected middle.
void ExpectAntOnTheAnt(const Json& shot, const Picture& picture,
                       const std::map<std::string, glm::ivec3>& colours) {
    const float scale = Vec(OnlyObject(shot, "/Player").at("scale")).x;
    glm::ivec2 p;
    ASSERT_TRUE(Project(shot, Vec(shot.at("player")) + glm::vec3(0, 0.05f * scale, 0), p))
        << "the ant is out of the picture";
    EXPECT_GE(CountMaterial(picture, p, 6, colours, {"AntMat"}), 20)
        << "the ant's colour is not around its middle at " << p.x << "," << p.y;
}

// How many pixels inside an interface element's picture rectangle `is`.
template <class Test>
int CountInRect(const Picture& picture, const Json& element, Test is) {
    const std::vector<float> r = Floats(element.at("rect"));
    int count = 0;
    for (int y = static_cast<int>(r[1]); y < r[1] + r[3]; ++y)
        for (int x = static_cast<int>(r[0]); x < r[0] + r[2]; ++x)
            count += picture.Inside({x, y}) && is(picture.At(x, y));
    return count;
}

bool White(glm::ivec3 c, int least) {
    return std::min({c.r, c.g, c.b}) > least;
}

// The caption's ink (white, outlined dark) inside the caption's rectangle.
void ExpectCaption(const Json& shot, const Picture& picture) {
    const Json caption = OnlyObject(shot, "/Canvas/Level Text");
    ASSERT_FALSE(caption.is_null()) << "no caption";
    const int ink = CountInRect(picture, caption, [](glm::ivec3 c) { return White(c, 235); });
    const int outline = CountInRect(picture, caption, [](glm::ivec3 c) {
        return std::max({c.r, c.g, c.b}) < 110 && c.b > c.g + 15;
    });
    EXPECT_GE(ink, 200) << "the caption's white ink";
    EXPECT_GE(outline, 100) << "the caption's dark outline";
}

class AppScreenshotsTest : public ::testing::Test {
  protected:
    // Each run is made once, when a test first asks for it (CTest runs every test in a process
    // of its own), and kept for the other tests of the process.
    static const ShotRun& Played() {
        // 28.23 s: the clear screen's first frame, before the bot presses the button.
        static const ShotRun run("6,11.5,27,28.23,44", {"--bot"});
        return run;
    }
    static const ShotRun& Title() {
        static const ShotRun run("4", {});
        return run;
    }
    static const ShotRun& Careless() {
        static const ShotRun run("3.5,4.55", {"--bot", "--careless"});
        return run;
    }

    // The shot at `at` of `run`, with its picture checked as worth looking at.
    static Json Shot(const ShotRun& run, const std::string& at, Picture& picture) {
        EXPECT_EQ(run.run.exitCode, 0) << run.run.output;
        auto it = run.shots.find(at);
        if (it == run.shots.end()) {
            ADD_FAILURE() << "no shot at " << at << " s:\n" << run.run.output;
            return nullptr;
        }
        picture = run.PictureOf(it->second);
        return it->second;
    }

    const std::map<std::string, glm::ivec3> colours = MaterialColours();
};

TEST_F(AppScreenshotsTest, TheTitleScreenShowsTheAntOnTheRoadUnderTheCaption) {
    Picture picture;
    const Json shot = Shot(Title(), "4.00", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ASSERT_EQ(AntLevel(shot), 1);
    ExpectAntOnTheAnt(shot, picture, colours);
    // Only behind the ant: the start gate's stand-in box stands on the road before it.
    ExpectRoadUnderTheRoad(shot, picture, colours, {{-1.2f, -0.25f}});
    ExpectCaption(shot, picture);
}

// The cross-promotion button's preview: the clip frame the shot names, as the built content
// holds it, drawn into the preview's rectangle (compared at points spread over it, clear of
// its edges, where filtering mixes in the frame around it).
TEST_F(AppScreenshotsTest, TheCrossPromotionButtonShowsItsClipsFrameInItsRectangle) {
    Picture picture;
    const Json shot = Shot(Title(), "4.00", picture);
    ASSERT_FALSE(shot.is_null());
    const Json preview = OnlyObject(shot, "/Canvas/Cross Promo/Preview");
    ASSERT_FALSE(preview.is_null()) << "no cross-promotion preview";
    ASSERT_TRUE(preview.contains("video")) << "the preview plays nothing: " << preview.dump();
    const std::string clipName = preview["video"].at("clip");
    const int frame = preview["video"].at("frame");
    const std::filesystem::path content = std::getenv("BROVIK_CONTENT_DIR");
    engine::VideoClip clip;
    std::string error;
    ASSERT_TRUE(engine::LoadVideoClip(content / "videos" / (clipName + ".vclip"), clip, error))
        << error;
    engine::AtlasImage expected;
    ASSERT_TRUE(engine::DecodeVideoFrame(clip, frame, expected, error)) << error;

    const std::vector<float> r = Floats(preview.at("rect"));
    ASSERT_GT(r[2], 40);
    int samples = 0;
    double difference = 0;
    for (float v = 0.1f; v < 0.95f; v += 0.05f) {
        for (float u = 0.1f; u < 0.95f; u += 0.05f) {
            const glm::ivec2 p(static_cast<int>(r[0] + u * r[2]),
                               static_cast<int>(r[1] + v * r[3]));
            ASSERT_TRUE(picture.Inside(p));
            const uint8_t* want = expected.Pixel(static_cast<int>(u * expected.width),
                                                 static_cast<int>(v * expected.height));
            const glm::ivec3 got = picture.At(p.x, p.y);
            difference += (std::abs(got.r - want[0]) + std::abs(got.g - want[1]) +
                           std::abs(got.b - want[2])) /
                          3.0;
            ++samples;
        }
    }
    EXPECT_LT(difference / samples, 12)
        << "the picture differs from frame " << frame << " of " << clipName << " by "
        << difference / samples << " a channel";
}

TEST_F(AppScreenshotsTest, ALevelOneRunShowsTheFollowersBehindTheAntAndTheGaugeFilledToTheirCount) {
    Picture picture;
    const Json shot = Shot(Played(), "6.00", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ASSERT_EQ(AntLevel(shot), 1);
    ExpectRoadUnderTheRoad(shot, picture, colours, kAroundTheBrood);
    ExpectAntOnTheAnt(shot, picture, colours);
    ExpectCaption(shot, picture);

    // The followers run in rows 0.2 to 0.7 behind the ant.
    const glm::vec3 player = Vec(shot.at("player"));
    int antPixels = 0;
    for (float z = 0.2f; z <= 0.7f; z += 0.1f) {
        for (float x = -0.16f; x <= 0.17f; x += 0.08f) {
            glm::ivec2 p;
            if (Project(shot, player + glm::vec3(x, 0.03f, -z), p))
                antPixels += CountMaterial(picture, p, 2, colours, {"AntMat"}) > 0;
        }
    }
    EXPECT_GE(antPixels, 8) << "of the 36 places of the followers behind the ant";

    // The follower gauge: its blue fill reaches as far across as its fill amount says.
    const Json fill = OnlyObject(shot, "/Canvas/Baby Set/Fill");
    ASSERT_FALSE(fill.is_null()) << "the follower gauge is hidden";
    const float amount = fill.at("fillAmount");
    ASSERT_GT(amount, 0.1f) << "no followers yet at 6 s";
    const std::vector<float> r = Floats(fill.at("rect"));
    int reach = 0;
    for (float row : {0.2f, 0.3f}) {
        const int y = static_cast<int>(r[1] + row * r[3]);
        for (int x = static_cast<int>(r[0]); x < r[0] + r[2]; ++x) {
            const glm::ivec3 c = picture.At(x, y);
            if (c.b > c.r + 60 && c.g > c.r + 20)
                reach = std::max(reach, x - static_cast<int>(r[0]));
        }
    }
    EXPECT_NEAR(reach / r[2], amount, 0.05f)
        << "the fill's blue ends at " << reach << " of " << r[2] << " pixels";
}

TEST_F(AppScreenshotsTest, AfterTheGrowthTheLevelTwoAntRunsOnTheWiderRoad) {
    Picture picture;
    const Json shot = Shot(Played(), "11.50", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ASSERT_EQ(AntLevel(shot), 2) << "the growth to level 2 is due at 9.4 s";
    EXPECT_NEAR(Vec(OnlyObject(shot, "/Road/Green Plane").at("scale")).x, 46.5f, 0.01f);
    ExpectRoadUnderTheRoad(shot, picture, colours, kAroundTheBrood);
    ExpectAntOnTheAnt(shot, picture, colours);
}

TEST_F(AppScreenshotsTest, AtLevelThreeTheFoodMenStandOnTheRoadInTheirColour) {
    Picture picture;
    const Json shot = Shot(Played(), "44.00", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ASSERT_EQ(AntLevel(shot), 3) << "stage 2's growth to level 3 is due at 42.6 s";
    ExpectAntOnTheAnt(shot, picture, colours);

    // Food men ahead of the ant, in the picture: over the height of each (0.36, scaled with
    // him) his skin shows the food man's colour, whichever way he faces (his clothes are
    // painted in colours of their own).
    const glm::vec3 player = Vec(shot.at("player"));
    int inView = 0, shown = 0;
    for (const Json& man : Objects(shot, "Food Man")) {
        const glm::vec3 at = Vec(man.at("position"));
        const float height = 0.36f * Vec(man.at("scale")).x;
        glm::ivec2 middle, top;
        if (at.z < player.z || !Project(shot, at + glm::vec3(0, 0.5f * height, 0), middle) ||
            !Project(shot, at + glm::vec3(0, height, 0), top))
            continue;
        ++inView;
        const int halfHeight = std::max(3, std::abs(middle.y - top.y));
        shown += CountMaterial(picture, middle, halfHeight, colours, {"Man"}) >= 25;
    }
    ASSERT_GE(inView, 1) << "no food man ahead of the ant in the picture";
    EXPECT_GE(shown * 2, inView) << shown << " of " << inView << " food men in view show";
}

TEST_F(AppScreenshotsTest, AtTheEndTheGoldBricksStandOnTheStatue) {
    Picture picture;
    const Json shot = Shot(Played(), "27.00", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ExpectRoadUnderTheRoad(shot, picture, colours, kUpToTheStand);
    ExpectAntOnTheAnt(shot, picture, colours);
    ASSERT_FALSE(OnlyObject(shot, "/Canvas/Gold Set/Fill").is_null()) << "no gold gauge";

    // Bricks of the statues that are shown and grown past half their size: gold where they
    // land in the picture.
    std::vector<Json> bricks;
    float largest = 0;
    for (const Json& b : Objects(shot, "Brick ")) {
        if (b.at("path").get<std::string>().find("/Statues/") == std::string::npos) continue;
        largest = std::max(largest, Vec(b.at("scale")).x);
        bricks.push_back(b);
    }
    int grown = 0, gold = 0;
    for (const Json& b : bricks) {
        glm::ivec2 p;
        if (Vec(b.at("scale")).x < largest / 2 || !Project(shot, Vec(b.at("position")), p))
            continue;
        ++grown;
        // Most of the 5 x 5 pixels round its middle, where a landing sparkle may still play.
        gold += CountMaterial(picture, p, 2, colours, {"Gold Brick", "Gold"}) >= 13;
    }
    ASSERT_GE(grown, 3) << "bricks stacked by 27 s";
    EXPECT_GE(gold * 4, grown * 3) << gold << " of " << grown << " bricks show gold";
}

TEST_F(AppScreenshotsTest, TheClearScreenShowsTheNextButtonOverTheEndArea) {
    Picture picture;
    const Json shot = Shot(Played(), "28.23", picture);
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(picture);
    ExpectAntOnTheAnt(shot, picture, colours);
    const Json next = OnlyObject(shot, "/Canvas/Next Button");
    ASSERT_FALSE(next.is_null()) << "the next button is not shown";
    // Its green face and its white label inside its rectangle.
    const std::vector<float> r = Floats(next.at("rect"));
    const int green =
        CountInRect(picture, next, [](glm::ivec3 c) { return c.g > c.r + 30 && c.g > c.b + 30; });
    const int label = CountInRect(picture, next, [](glm::ivec3 c) { return White(c, 220); });
    EXPECT_GE(green, r[2] * r[3] / 3) << "the button's face";
    EXPECT_GE(label, 50) << "the button's label";
}

// The careless bot runs the ant into an obstacle at 3.57 s; the fade to black takes 1 s.
TEST_F(AppScreenshotsTest, ACarelessRunThatFailsFadesTheWholeScreenToBlack) {
    Picture before, faded;
    const Json running = Shot(Careless(), "3.50", before);
    const Json shot = Shot(Careless(), "4.55", faded);
    ASSERT_FALSE(running.is_null());
    ASSERT_FALSE(shot.is_null());
    ExpectVaried(before);
    EXPECT_NE(Careless().run.output.find("the ant is down at level 1"), std::string::npos)
        << Careless().run.output;
    // The test network's banner is drawn over the game, as a phone shows it over the app.
    int black = 0, samples = 0;
    for (int y = 0; y < faded.height; y += 4) {
        for (int x = 0; x < faded.width; x += 4) {
            if (UnderBottomBanner(faded, {x, y})) continue;
            const glm::ivec3 c = faded.At(x, y);
            black += std::max({c.r, c.g, c.b}) <= 12;
            ++samples;
        }
    }
    EXPECT_EQ(black, samples) << "of the sampled pixels are black";
}

}  // namespace
}  // namespace app::test

namespace app::test {
namespace {

// --record-clips: a short clip of the bot's run, drawn offscreen and written as a clip that
// loads back whole; a source with a bad value records nothing and names the file and field.
TEST(AppClipRecording, WritesAClipOfThePlayedGameThatLoadsBack) {
    engine::testing::TempDir folder;
    folder.Write("clips.json", R"({"seed": 3, "size": [36, 64], "supersample": 2, "fps": 10,
        "quality": 50, "clips": [{"name": "Test/Run", "stage": 1, "from": 1, "seconds": 0.5}]})");
    const AppRun run = RunApp({"--data-dir", (folder.Path() / "data").string(), "--record-clips",
                               (folder.Path() / "clips.json").string(), "--clip-dir",
                               (folder.Path() / "videos").string()},
                              folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    engine::VideoClip clip;
    std::string error;
    ASSERT_TRUE(engine::LoadVideoClip(folder.Path() / "videos/Test/Run.vclip", clip, error))
        << error;
    EXPECT_EQ(clip.width, 36);
    EXPECT_EQ(clip.height, 64);
    EXPECT_EQ(clip.fps, 10);
    EXPECT_EQ(clip.FrameCount(), 5);
    EXPECT_NE(clip.Jpeg(0), clip.Jpeg(4)) << "the ant runs on between the first frame and the last";

    folder.Write("bad.json", R"({"seed": 3, "size": [36, 64], "supersample": 2, "fps": 0,
        "quality": 50, "clips": [{"name": "Test/Bad", "stage": 1, "from": 1, "seconds": 0.5}]})");
    const AppRun bad = RunApp(
        {"--data-dir", (folder.Path() / "data2").string(), "--record-clips",
         (folder.Path() / "bad.json").string(), "--clip-dir", (folder.Path() / "videos").string()},
        folder.Path());
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.output.find("bad.json: fps: wants a whole number from 1 to 120, got 0"),
              std::string::npos)
        << bad.output;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "videos/Test/Bad.vclip"));
}

}  // namespace
}  // namespace app::test
