#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/settings/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

TEST(SettingsService, FlushesWhenFocusIsLostOrTheAppQuitsAndNotBefore) {
    testing::TempDir dir;
    const auto file = dir.Path() / "settings.json";
    {
        Engine e;
        e.GetService<Settings>().UseFile(file);
        Settings::Store().SetInt("StageLevel", 4);
        e.SendFocus(true);
        EXPECT_FALSE(std::filesystem::exists(file));
        e.SendFocus(false);
        ASSERT_TRUE(std::filesystem::exists(file));
        // Changed after the focus flush wrote 4, so the 5 read by the second engine can only have
        // been written by SendQuit.
        Settings::Store().SetInt("StageLevel", 5);
        e.SendQuit();
    }
    Engine e;
    e.GetService<Settings>().UseFile(file);
    EXPECT_EQ(Settings::Store().GetInt("StageLevel"), 5);
}

TEST(SettingsService, WithoutAFileValuesStayInMemory) {
    Engine e;
    Settings::Store().SetString("PREF_IDCU", "abc");
    EXPECT_TRUE(Settings::FlushStore());
    e.SendQuit();
    EXPECT_EQ(Settings::Store().GetString("PREF_IDCU"), "abc");
    EXPECT_FALSE(e.GetService<Settings>().HasFile());
}

// The web app syncs IndexedDB after every flush: each flush with a file is heard, with
// whether it was written, focus losses and game flushes alike; flushes without a file are not.
TEST(SettingsService, EveryFlushWithAFileIsHeardWithItsOutcome) {
    testing::TempDir dir;
    Engine e;
    std::vector<bool> heard;
    e.GetService<Settings>().SetFlushListener([&](bool written) { heard.push_back(written); });
    EXPECT_TRUE(Settings::FlushStore());
    EXPECT_TRUE(heard.empty());

    e.GetService<Settings>().UseFile(dir.Path() / "settings.json");
    Settings::Store().SetInt("StageLevel", 2);
    e.SendFocus(false);
    Settings::Store().SetInt("StageLevel", 3);
    EXPECT_TRUE(Settings::FlushStore());
    // A file where the settings' folder should be: the write fails and the listener hears so.
    { std::ofstream(dir.Path() / "not-a-folder") << "x"; }
    e.GetService<Settings>().UseFile(dir.Path() / "not-a-folder" / "settings.json");
    Settings::Store().SetInt("StageLevel", 4);
    EXPECT_FALSE(Settings::FlushStore());
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
}

}  // namespace
}  // namespace engine
