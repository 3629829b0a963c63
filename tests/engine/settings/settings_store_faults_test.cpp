// The settings store on a disk that loses power or fails at every step of a flush: the file on
// disk is always the old or the new store whole, the next start finds no temporary or empty
// file, and a failure is reported and leaves the store dirty, so the game plays on and the next
// flush saves.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "tests/engine/settings/fault_disk.hpp"
#include "tests/engine/settings/settings_store_fixture.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Two states of a player's progress; the new one changes, adds and removes keys.
void SetOldState(SettingsStore& store) {
    store.SetInt("StageLevel", 4);
    store.SetInt("FBStageLevel", 5);
    store.SetInt("BrickNum", 17);
    store.SetString("PREF_IDCU", "0cc175b9c0f1b6a831c399e269772661");
    store.SetString("retentionStamp", "2026-12-01");
}

void SetNewState(SettingsStore& store) {
    store.SetInt("StageLevel", 5);
    store.SetInt("FBStageLevel", 6);
    store.SetInt("BrickNum", 3);
    store.SetInt("StatueNum", 1);
    store.DeleteKey("retentionStamp");
    store.SetString("PREF_LAST_ACCESS_DATE", "2027-01-01");
}

enum class Found { Old, New, Other };

Found Judge(const SettingsStore& store) {
    const bool common = store.GetString("PREF_IDCU") == "0cc175b9c0f1b6a831c399e269772661";
    const bool old = common && store.GetInt("StageLevel") == 4 &&
                     store.GetInt("FBStageLevel") == 5 && store.GetInt("BrickNum") == 17 &&
                     store.GetString("retentionStamp") == "2026-12-01" &&
                     !store.HasKey("StatueNum") && !store.HasKey("PREF_LAST_ACCESS_DATE");
    const bool fresh =
        common && store.GetInt("StageLevel") == 5 && store.GetInt("FBStageLevel") == 6 &&
        store.GetInt("BrickNum") == 3 && store.GetInt("StatueNum") == 1 &&
        store.GetString("PREF_LAST_ACCESS_DATE") == "2027-01-01" && !store.HasKey("retentionStamp");
    return old ? Found::Old : fresh ? Found::New : Found::Other;
}

class SettingsStoreFaultTest : public SettingsStoreTest {
  protected:
    SettingsStoreFaultTest() {
        Log::SetStderrEnabled(false);
        ResetToOldState();
    }
    ~SettingsStoreFaultTest() override { Log::SetStderrEnabled(true); }

    // The steps of one flush of the new state, as the store makes them.
    std::vector<DiskStep> TraceFlush() {
        SettingsStore store = Reloaded();
        SetNewState(store);
        FaultDisk disk(temp_.Path());
        {
            ScopedFileCalls use(disk);
            EXPECT_TRUE(store.Flush());
        }
        ResetToOldState();
        return disk.Steps();
    }

    // The old state on disk, written with the real calls, for the next run to start from.
    void ResetToOldState() {
        SettingsStore old(File());
        SetOldState(old);
        ASSERT_TRUE(old.Flush());
    }

    // The index (from 1) of the first step whose call is `call`.
    static int StepOf(const std::vector<DiskStep>& steps, const std::string& call,
                      int occurrence = 1) {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].call == call && --occurrence == 0) return static_cast<int>(i) + 1;
        }
        return 0;
    }
};

TEST_F(SettingsStoreFaultTest, AFlushIsATemporaryFileSyncedRenamedAndItsDirectorySynced) {
    std::vector<std::string> calls;
    for (const DiskStep& step : TraceFlush()) calls.push_back(step.call);
    EXPECT_THAT(calls, ElementsAre("open", "fchmod", "write", "fsync", "close", "rename", "open",
                                   "fsync", "close"));
}

TEST_F(SettingsStoreFaultTest, APowerCutAtAnyStepLeavesTheOldOrTheNewStoreWhole) {
    const std::vector<DiskStep> steps = TraceFlush();
    const int total = static_cast<int>(steps.size());
    struct Model {
        NameDurability names;
        int durableAfter;  // the step after which the new store must survive
    };
    const Model models[] = {{NameDurability::AtDirectorySync, StepOf(steps, "fsync", 2)},
                            {NameDurability::AtOnce, StepOf(steps, "rename")}};
    int runs = 0, old = 0, fresh = 0, other = 0;
    for (const Model& model : models) {
        // A cut at step total + 1 comes after the whole flush.
        for (int cut = 1; cut <= total + 1; ++cut) {
            SCOPED_TRACE("power cut before step " + std::to_string(cut) + " (" +
                         (cut <= total ? steps[cut - 1].Text() : "after the flush") + "), names " +
                         (model.names == NameDurability::AtOnce ? "durable at once"
                                                                : "durable at directory sync"));
            {
                SettingsStore store = Reloaded();
                SetNewState(store);
                FaultDisk disk(temp_.Path(), model.names);
                disk.CutPowerAt(cut);
                {
                    ScopedFileCalls use(disk);
                    store.Flush();
                }
                disk.RestoreDurableState();
            }
            // The next start.
            const SettingsStore reopened = Reloaded();
            const Found found = Judge(reopened);
            EXPECT_EQ(found, cut > model.durableAfter ? Found::New : Found::Old);
            EXPECT_THAT(FileNames(), ElementsAre("settings.json"));
            ++runs;
            old += found == Found::Old;
            fresh += found == Found::New;
            other += found == Found::Other;
            ResetToOldState();
        }
    }
    std::printf(
        "power cuts: %d (at each of %d steps and after, two durability models); "
        "reopened old %d, new %d, torn or empty %d\n",
        runs, total, old, fresh, other);
}

TEST_F(SettingsStoreFaultTest, AFailedStepIsReportedKeepsTheFileAndTheNextFlushSaves) {
    const std::vector<DiskStep> steps = TraceFlush();
    const int total = static_cast<int>(steps.size());
    const int rename = StepOf(steps, "rename");
    int runs = 0;
    for (int error : {ENOSPC, EIO, EACCES}) {
        for (bool fromThenOn : {false, true}) {
            for (int step = 1; step <= total; ++step) {
                SCOPED_TRACE(std::string(std::strerror(error)) + " at step " +
                             std::to_string(step) + " (" + steps[step - 1].Text() + ")" +
                             (fromThenOn ? " and every step after" : ""));
                SettingsStore store = Reloaded();
                SetNewState(store);
                FaultDisk disk(temp_.Path());
                disk.FailAt(step, error, fromThenOn);
                LogCapture log;
                {
                    ScopedFileCalls use(disk);
                    EXPECT_FALSE(store.Flush());
                }
                EXPECT_TRUE(store.LastFlushFailed());
                EXPECT_TRUE(store.Dirty());
                const std::vector<std::string> errors = log.Texts(LogLevel::Error);
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_NE(errors[0].find("'" + File().string() + "'"), std::string::npos)
                    << errors[0];
                EXPECT_NE(errors[0].find(std::strerror(error)), std::string::npos) << errors[0];

                // The next start finds the old store, or the new one once it was renamed into
                // place, and nothing else.
                EXPECT_EQ(Judge(Reloaded()), step > rename ? Found::New : Found::Old);
                EXPECT_THAT(FileNames(), ElementsAre("settings.json"));

                // The game plays on: the disk recovers and the next flush saves.
                EXPECT_TRUE(store.Flush());
                EXPECT_FALSE(store.Dirty());
                EXPECT_EQ(Judge(Reloaded()), Found::New);
                ++runs;
                ResetToOldState();
            }
        }
    }
    std::printf(
        "failed steps: %d (ENOSPC, EIO, EACCES at each of %d steps, once and from then "
        "on); every one reported, the file whole\n",
        runs, total);
}

}  // namespace
}  // namespace engine::testing
