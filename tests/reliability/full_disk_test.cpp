// The game on a disk that fills up: its data folder (settings, analytics log, notifications)
// on a tmpfs of a few kilobytes, the bot plays a stage with room to save it, the disk is then
// filled, and the bot plays the next stage. The game plays on; every save on the full disk
// fails and is reported; what was saved before stays whole; and once there is room again the
// next save goes through.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_session.hpp"
#include "engine/log/log.hpp"
#include "engine/sdk/analytics.hpp"
#include "engine/sdk/notifications.hpp"
#include "engine/settings/append_file.hpp"
#include "engine/settings/settings.hpp"
#include "game/stage/stage_manager.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/bot/headless_game.hpp"

namespace {

using engine::LogLevel;
using ::testing::Contains;
using ::testing::HasSubstr;

// A tmpfs mounted on a fresh folder for the test's life.
class SmallTmpfs {
  public:
    explicit SmallTmpfs(const std::string& size) {
        if (::geteuid() != 0) {
            why_ = "the test runs as uid " + std::to_string(::geteuid()) + ", not root";
            return;
        }
        if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    ("size=" + size + ",mode=0700").c_str()) != 0) {
            why_ = std::string("mount(2) of a tmpfs refused: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }

    // Writes a filler file until the disk refuses more; returns the bytes written.
    size_t Fill() const {
        std::ofstream out(dir_.Path() / "filler", std::ios::binary);
        const std::string block(512, 'f');
        size_t written = 0;
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
            written += block.size();
        }
        return written;
    }
    void Free() const { std::filesystem::remove(dir_.Path() / "filler"); }

  private:
    engine::testing::TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

TEST(FullDisk, AStagePlayedOnAFullDiskKeepsTheProgressSavedBeforeIt) {
    SmallTmpfs disk("64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "needs a small tmpfs of its own, which only root may mount ("
                     << disk.WhyNot() << ")";
    }
    const std::filesystem::path settingsFile = disk.Path() / "settings.json";
    engine::LogCapture log;
    bot::HeadlessGame game;
    engine::Engine& e = game.GetEngine();
    e.SetService<engine::Analytics>(std::make_unique<engine::DesktopAnalytics>(e, disk.Path()));
    e.SetService<engine::Notifications>(
        std::make_unique<engine::DesktopNotifications>(e, disk.Path()));
    e.GetService<engine::Settings>().UseFile(settingsFile);
    std::string error;
    ASSERT_TRUE(game.Boot(error)) << error;

    // Stage 1 is saved with room to spare; the disk is full from the moment it is cleared.
    bool filled = false;
    size_t filler = 0;
    const auto fillAfterTheFirstClear = [&] {
        const StageManager* stages = StageManager::instance.Get();
        if (!filled && stages && stages->GetFBStageLevel() == 2) {
            filled = true;
            filler = disk.Fill();
        }
        return true;
    };
    std::ostringstream out;
    ASSERT_TRUE(app::RunPlaySession(game.Runner(),
                                    {.stages = 2, .afterFrame = fillAfterTheFirstClear}, out))
        << out.str();
    ASSERT_TRUE(filled);
    EXPECT_GT(filler, 0u);
    EXPECT_NE(out.str().find("play: 2 stages cleared"), std::string::npos) << out.str();

    // The game got to stage 3, but could not save it: the failure is reported, naming the
    // file and the error, and the store is still dirty.
    engine::SettingsStore& store = e.GetService<engine::Settings>().store();
    EXPECT_EQ(store.GetInt("FBStageLevel"), 3);
    EXPECT_TRUE(store.LastFlushFailed());
    EXPECT_TRUE(store.Dirty());
    EXPECT_THAT(log.Texts(LogLevel::Error),
                Contains(HasSubstr("cannot save settings file '" + settingsFile.string() + "'")));
    EXPECT_THAT(log.Texts(LogLevel::Error), Contains(HasSubstr(std::strerror(ENOSPC))));

    // On disk: the progress of stage 1, whole, and no temporary or empty file.
    {
        engine::SettingsStore saved(settingsFile);
        engine::LogCapture reading;
        saved.Load();
        EXPECT_EQ(saved.GetInt("FBStageLevel"), 2);
        EXPECT_EQ(reading.Count(LogLevel::Warning), 0);
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
        names.push_back(entry.path().filename().string());
        EXPECT_GT(entry.file_size(), 0u) << entry.path();
    }
    // The reminder is registered only when the game goes to the background, so its file may
    // not be there yet.
    EXPECT_THAT(names, ::testing::IsSubsetOf(
                           {"settings.json", "analytics.jsonl", "notifications.json", "filler"}));
    EXPECT_THAT(names, ::testing::IsSupersetOf({"settings.json", "analytics.jsonl", "filler"}));
    std::vector<std::string> events;
    EXPECT_FALSE(engine::ReadWholeLines(disk.Path() / "analytics.jsonl", 1 << 20, events));
    EXPECT_FALSE(events.empty());

    // Room again: the next save goes through.
    disk.Free();
    EXPECT_TRUE(engine::Settings::FlushStore());
    engine::SettingsStore saved(settingsFile);
    saved.Load();
    EXPECT_EQ(saved.GetInt("FBStageLevel"), 3);
}

}  // namespace
