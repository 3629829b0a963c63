// Colour themes: themes 0, 1 and 2 for the first three layouts, then a random theme never
// the same as the one before; a retry keeps the colours.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/math/random.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material_library.hpp"
#include "engine/render/render_settings.hpp"
#include "game/stage/color_manager.hpp"
#include "tests/game/stage/stage_fixture.hpp"

namespace stage_test {
namespace {

using ::testing::ElementsAre;

// Theme k paints every channel of every table with its own value, so the theme on screen
// can be read back from any of them.
engine::Rgba8 ThemeColour(int theme, int table) {
    // Themes lie 40 apart and tables 5 apart, so for the indices used here no two colours meet:
    // theme 0 with table 6 starts at 40, theme 1 with table 0 at 50. The largest start, theme 2
    // with table 6, is 80 + 30 + 10 = 120, which fits a byte even with the 2 added for blue.
    const auto v = static_cast<uint8_t>(40 * theme + 5 * table + 10);
    return {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), 255};
}

// Appends to the tables, so it expects a manager whose tables are still empty; a second call would
// double their length.
void FillThemes(ColorManager& colours, int themes) {
    // The order sets the table numbers the checks rely on: 0, 2 and 4 are the main, plane and side
    // colours, the number after each is its emission, and 6 is the fog.
    std::vector<engine::Rgba8>* tables[] = {
        &colours.main, &colours.main_Emission, &colours.plane, &colours.plane_Emission,
        &colours.side, &colours.side_Emission, &colours.fogCol};
    for (int t = 0; t < 7; ++t) {
        for (int k = 0; k < themes; ++k) tables[t]->push_back(ThemeColour(k, t));
    }
    for (int k = 0; k < themes; ++k) colours.skyMats.push_back("Sky " + std::to_string(k));
    // The names stand in the order main, plane, side, which pairs Ground with table 0, Plane with
    // 2 and Side with 4.
    colours.mats = {"Ground", "Plane", "Side"};
}

class ColorTest : public StageTest {
  protected:
    // Defines the materials before the scene loads, so that they exist when the colour manager
    // first paints them.
    void LaunchWithThemes(int themes = 3) {
        for (const char* name : {"Ground", "Plane", "Side"}) {
            engine_.GetService<engine::MaterialLibrary>().Define(name).SetColor("_EmissionColor",
                                                                                {0, 0, 0, 1});
        }
        StageSceneOptions options;
        options.extra = [this, themes](Maker& make) {
            auto* camera = make.With<engine::Camera>("MainCamera");
            auto* colours = make.With<ColorManager>("Colours");
            FillThemes(*colours, themes);
            colours->mainCam = camera;
        };
        Launch(options);
    }
    engine::Material& material(const char* name) {
        return engine_.GetService<engine::MaterialLibrary>().Get(name);
    }
    engine::RenderSettings& render() { return engine_.GetService<engine::RenderSettings>(); }
    // The theme the ground material shows, or -1.
    int ShownTheme() {
        // Only the ground's main colour is compared, whose red is 10, 50 or 90 for themes 0, 1 and
        // 2. A ground that no theme has painted matches none of them and gives -1.
        for (int k = 0; k < 3; ++k) {
            if (material("Ground").color == ThemeColour(k, 0).ToFloat()) return k;
        }
        return -1;
    }
};

TEST_F(ColorTest, AFreshStartAppliesTheme0ToEverythingThatIsColoured) {
    LaunchWithThemes();
    Frames(1);
    // Each material is paired with its colour table, and its emission is one table further on. For
    // Plane that is table 2 with red 20, then table 3 with red 25.
    const std::pair<const char*, int> materials[] = {{"Ground", 0}, {"Plane", 2}, {"Side", 4}};
    for (auto [name, table] : materials) {
        SCOPED_TRACE(name);
        EXPECT_EQ(material(name).color, ThemeColour(0, table).ToFloat());
        EXPECT_EQ(material(name).GetColor("_EmissionColor"), ThemeColour(0, table + 1).ToFloat());
    }
    EXPECT_EQ(render().skyMaterial, "Sky 0");
    EXPECT_EQ(render().fogColor, ThemeColour(0, 6).ToFloat());
    EXPECT_EQ(Find("MainCamera").GetComponent<engine::Camera>()->backgroundColor,
              ThemeColour(0, 6).ToFloat());
    EXPECT_EQ(Find("Colours").GetComponent<ColorManager>()->lastNum, 0);
}

TEST_F(ColorTest, ThemesGoInOrderForThreeStagesThenNeverRepeatTheStageBefore) {
    // A fixed seed makes the random part of the sequence the same on each run.
    engine::SharedRandom().Seed(7);
    LaunchWithThemes();
    Frames(1);
    std::vector<int> themes{ShownTheme()};
    // Past the wrap from layout 27 to 9 and on.
    for (int clear = 1; clear < 60; ++clear) {
        // Waits out the guard as well, so the next round's request is not refused. After 59 clears
        // the list holds 60 themes, with entry i belonging to stage i + 1.
        ClearStage();
        themes.push_back(ShownTheme());
    }
    EXPECT_THAT(std::vector<int>(themes.begin(), themes.begin() + 3), ElementsAre(0, 1, 2));
    EXPECT_NE(themes[3], 2) << "the stage with layout 3 never repeats theme 2";
    std::set<int> seen;
    for (size_t i = 1; i < themes.size(); ++i) {
        SCOPED_TRACE("stage " + std::to_string(i + 1));
        EXPECT_NE(themes[i], themes[i - 1]);
        // Rules out the -1 of an unpainted ground, which would otherwise pass as just another
        // value that differs from its neighbour.
        EXPECT_GE(themes[i], 0);
        // The first three themes are fixed and would fill the set by themselves, so only the
        // random ones count.
        if (i >= 3) seen.insert(themes[i]);
    }
    EXPECT_EQ(seen.size(), 3u) << "later stages draw from all three themes";
}

TEST_F(ColorTest, ARetryKeepsTheStagesColours) {
    // Layout 12 is past the three fixed themes, so a retry that chose again would have to show a
    // different one.
    Store().SetInt("StageLevel", 12);
    LaunchWithThemes();
    Frames(1);
    const int before = ShownTheme();
    const std::string sky = render().skyMaterial;
    for (int retry = 0; retry < 5; ++retry) {
        hub().ResetStage();
        // One frame more than the guard lasts, so that each of the five retries gets through.
        Frames(kGuardFrames + 1);
        EXPECT_EQ(ShownTheme(), before);
        EXPECT_EQ(render().skyMaterial, sky);
    }
}

// Builds an engine of its own for each seed, since the first choice after a launch happens once
// per engine. It stops as soon as all three themes have turned up, or after 24 seeds.
TEST(ColorLaunchTest, LaunchingAtLayout3OrLaterCanPickAnyTheme) {
    std::set<int> picked;
    for (uint64_t seed = 1; seed <= 24 && picked.size() < 3; ++seed) {
        engine::Engine engine;
        engine::Log::SetStderrEnabled(false);
        // Gives layouts from 3 to 22: seed 1 starts at 4, seed 19 at 22 and seed 20 at 3 again.
        engine::Settings::Store().SetInt("StageLevel", 3 + static_cast<int>(seed % 20));
        engine::SceneObject* managers = engine.CreateObject("Managers");
        // Kept inactive until the tables are filled and the generator is seeded, so that the
        // managers come to life with both in place.
        managers->SetActive(false);
        managers->AddComponent<StageManager>();
        auto* colours = managers->AddComponent<ColorManager>();
        FillThemes(*colours, 3);
        engine::SharedRandom().Seed(seed);
        managers->SetActive(true);
        engine.Step(kFrame);
        // No materials are defined in this engine, so the choice is read from the manager's own
        // record and not from a colour on screen.
        picked.insert(colours->lastNum);
        engine::Log::SetStderrEnabled(true);
    }
    EXPECT_THAT(picked, ElementsAre(0, 1, 2));
}

TEST_F(ColorTest, ShortTablesAreReportedAtCreationAndNoThemeIsApplied) {
    // Two entries per table cover themes 0 and 1 and leave theme 2 without one.
    LaunchWithThemes(2);
    auto* colours = Find("Colours").GetComponent<ColorManager>();
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ColorManager on /Colours: main has 2 colours; needs one per "
                              "theme, 3"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ColorManager on /Colours: skyMats has 2 sky materials; needs one "
                              "per theme, 3"));
    Frames(1);
    // The two clears lead to layouts 1 and 2, whose themes are fixed as 1 and 2, so the last
    // choice is the very theme the tables lack.
    ClearStage();
    ClearStage();
    EXPECT_EQ(colours->lastNum, 2) << "the choice goes on, nothing is painted";
    EXPECT_EQ(render().skyMaterial, "");
}

TEST_F(StageTest, AColourManagerWithoutItsThreeMaterialsIsReported) {
    StageSceneOptions options;
    options.extra = [](Maker& make) {
        // The fixture runs this after its standard objects, so Managers already exists. The camera
        // is left unset here, which accounts for the third report.
        auto* colours = make.FindObject("Managers")->AddComponent<ColorManager>();
        FillThemes(*colours, 3);
        // Replaces the full list with a short one whose second entry has no name. Both are
        // reported, so a wrong count does not stop the check of the single entries.
        colours->mats = {"Ground", ""};
    };
    Launch(options);
    Frames(1);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ColorManager on /Managers: mats has 2 materials; needs exactly 3 "
                              "(main, plane, side)"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ColorManager on /Managers: mats[1] names no material"));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error,
                              "ColorManager on /Managers: mainCam is not set, so the camera "
                              "background keeps its colour"));
}

}  // namespace
}  // namespace stage_test
