/*
 * Checks ParseOptions by handing it argument lists and reading back the AppOptions it fills and
 * the error text. Two tests cover accepted arguments, among them none at all, and the third runs a
 * table of arguments that must be refused with a message containing a given text.
 */
#include <gtest/gtest.h>

#include "app/app_options.hpp"

namespace app {
namespace {

TEST(AppOptions, ParsesEveryOption) {
    AppOptions o;
    std::string error;
    // Asserted rather than expected: after a failed parse the field checks below would mean
    // nothing.
    ASSERT_TRUE(ParseOptions({"--content", "c", "--data-dir", "d", "--config", "f.json",
                              "--seconds", "2.5", "--seed", "42"},
                             o, error))
        << error;
    EXPECT_EQ(o.contentDir, "c");
    EXPECT_EQ(o.dataDir, "d");
    EXPECT_EQ(o.configFile, "f.json");
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.seed, 42u);
}

TEST(AppOptions, ParsesTheWindowAndScreenshotOptions) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(
        ParseOptions({"--size", "720x1280", "--bot", "--screenshot", "shots", "--at", "9,3.5,0",
                      "--frame-report", "--reset-progress", "--headless", "--sound"},
                     o, error))
        << error;
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_TRUE(o.bot && o.frameReport && o.resetProgress && o.headless && o.sound);
    EXPECT_EQ(o.screenshotDir, "shots");
    // The times were given as 9,3.5,0 and must come back in ascending order; 0 is a valid time.
    EXPECT_EQ(o.shotTimes, (std::vector<double>{0, 3.5, 9}));

    // Parsed separately because --record-clips and --screenshot exclude each other, as the table
    // of bad arguments checks.
    AppOptions clips;
    ASSERT_TRUE(
        ParseOptions({"--record-clips", "previews.json", "--clip-dir", "videos"}, clips, error))
        << error;
    EXPECT_EQ(clips.clipSource, "previews.json");
    EXPECT_EQ(clips.clipDir, "videos");

    AppOptions played;
    ASSERT_TRUE(ParseOptions({"--player", "average", "--record", "run.brvr"}, played, error))
        << error;
    EXPECT_EQ(played.player, "average");
    EXPECT_EQ(played.recordFile, "run.brvr");

    AppOptions defaults;
    ASSERT_TRUE(ParseOptions({}, defaults, error));
    EXPECT_EQ(defaults.width, 540);
    EXPECT_EQ(defaults.height, 960);
    // screenshotDir is tested for being set at all, not for its text.
    EXPECT_FALSE(defaults.bot || defaults.headless || defaults.screenshotDir);
}

TEST(AppOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, so the wording around it can change without breaking the
        // case.
        std::string mentions;
    };
    // For most bad values the expected text is the value in quotes, so the message has to repeat
    // what was typed; for a list such as 1,,2 that is the whole list, not the faulty piece. The
    // bad --at values come with --screenshot, since --at alone is an error of its own and could
    // hide the one meant here. Options that need each other are tried from both sides.
    for (const Case& c :
         {Case{{"--seconds"}, "--seconds needs a value"},
          Case{{"--seconds", "-1"}, "\"-1\""},
          Case{{"--seconds", "1e9"}, "\"1e9\""},
          Case{{"--seconds", "nan"}, "\"nan\""},
          Case{{"--seed", "x"}, "\"x\""},
          Case{{"--seed", "-3"}, "\"-3\""},
          Case{{"--fast"}, "\"--fast\""},
          Case{{"--data-dir", ""}, "--data-dir wants a folder, got an empty text"},
          Case{{"--config", ""}, "--config wants a file, got an empty text"},
          Case{{"--content", ""}, "--content wants a folder, got an empty text"},
          Case{{"--size", "540"}, "\"540\""},
          Case{{"--size", "8x960"}, "\"8x960\""},
          Case{{"--size", "540x960x2"}, "\"540x960x2\""},
          Case{{"--screenshot", "d", "--at", "1,,2"}, "\"1,,2\""},
          Case{{"--screenshot", "d", "--at", "-1"}, "\"-1\""},
          Case{{"--screenshot", "d"}, "--screenshot needs --at"},
          Case{{"--at", "3"}, "--at needs --screenshot"},
          Case{{"--record-clips", "clips.json"}, "--record-clips needs --clip-dir"},
          Case{{"--clip-dir", "videos"}, "--clip-dir needs --record-clips"},
          Case{{"--record-clips", ""}, "--record-clips wants a file, got an empty text"},
          Case{{"--record-clips", "c.json", "--clip-dir", "v", "--screenshot", "d", "--at", "1"},
               "--record-clips and --screenshot cannot be used together"},
          Case{{"--player", "reckless"}, "--player wants careful, average or careless"},
          Case{{"--replay", "run.brvr", "--bot"}, "--replay plays a replay back on its own"},
          Case{{"--record", ""}, "--record wants a file, got an empty text"}}) {
        // Fresh for each case, so that nothing set by an earlier parse carries over.
        AppOptions o;
        std::string error;
        // These checks do not stop the loop, so one run shows every failing case.
        EXPECT_FALSE(ParseOptions(c.args, o, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace app
