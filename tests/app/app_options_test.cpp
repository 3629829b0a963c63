#include <gtest/gtest.h>

#include "app/app_options.hpp"

namespace app {
namespace {

TEST(AppOptions, ParsesEveryOption) {
    AppOptions o;
    std::string error;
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

TEST(AppOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    for (const Case& c :
         {Case{{"--seconds"}, "--seconds needs a value"}, Case{{"--seconds", "-1"}, "\"-1\""},
          Case{{"--seconds", "1e9"}, "\"1e9\""}, Case{{"--seconds", "nan"}, "\"nan\""},
          Case{{"--seed", "x"}, "\"x\""}, Case{{"--seed", "-3"}, "\"-3\""},
          Case{{"--fast"}, "\"--fast\""},
          Case{{"--data-dir", ""}, "--data-dir wants a folder, got an empty text"},
          Case{{"--config", ""}, "--config wants a file, got an empty text"},
          Case{{"--content", ""}, "--content wants a folder, got an empty text"}}) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, o, error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace app
