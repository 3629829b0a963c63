/*
 * Checks when the settings service writes the shared store to its file: on losing focus and on
 * quitting, not on gaining focus. Without a file, flushing succeeds and the values stay in memory.
 */
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine
