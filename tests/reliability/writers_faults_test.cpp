// The other files the game writes, on a disk that loses power or fails at every step: the
// notifications file and the device id file (each replaced whole through a temporary file)
// and the analytics log (appended to line by line). After each fault the next start finds the
// file whole, as it was or as it was meant to become, with no temporary or empty file beside
// it, and the failure was reported naming the file and the error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/platform/desktop_device.hpp"
#include "engine/platform/device.hpp"
#include "engine/sdk/analytics.hpp"
#include "engine/sdk/notifications.hpp"
#include "engine/settings/append_file.hpp"
#include "tests/engine/settings/fault_disk.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kErrors[] = {ENOSPC, EIO, EACCES};

class WriterFaultTest : public ::testing::Test {
  protected:
    WriterFaultTest() { Log::SetStderrEnabled(false); }
    ~WriterFaultTest() override { Log::SetStderrEnabled(true); }

    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs `change` with every file call going through `disk`.
    static void Through(FaultDisk& disk, const std::function<void()>& change) {
        ScopedFileCalls use(disk);
        change();
    }

    // The calls `change` makes on a disk that never fails.
    std::vector<DiskStep> Trace(const std::function<void()>& change) {
        FaultDisk disk(dir_.Path());
        Through(disk, change);
        return disk.Steps();
    }

    // A warning or error naming `file` and the text of `error`.
    static bool Reported(const LogCapture& log, const std::filesystem::path& file, int error) {
        for (const LogLine& line : log.Lines()) {
            if (line.level == LogLevel::Info) continue;
            if (line.text.find(file.string()) != std::string::npos &&
                line.text.find(std::strerror(error)) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static std::string StepName(const std::vector<DiskStep>& steps, int step) {
        return step <= static_cast<int>(steps.size()) ? steps[step - 1].Text() : "after the last";
    }

    TempDir dir_;
    Engine engine_;
};

// ---- notifications.json -----------------------------------------------------------------------

class NotificationsFaultTest : public WriterFaultTest {
  protected:
    std::filesystem::path File() const { return dir_.Path() / DesktopNotifications::kFileName; }

    // One reminder pending: the old state.
    void WriteOld() {
        std::filesystem::remove(File());
        DesktopNotifications notifications(engine_, dir_.Path());
        notifications.RegisterChannel(
            {"channel_1", "Reminders", NotificationImportance::Default, "daily reminder"});
        ASSERT_EQ(notifications.Send({"Old", "old text", "", "", 100, {}}, "channel_1"), 1);
    }

    // The change: a second reminder sent.
    void SendSecond() {
        DesktopNotifications notifications(engine_, dir_.Path());
        notifications.Send({"New", "new text", "", "", 200, {}}, "channel_1");
    }

    // How many reminders the next start finds pending (1 old, 2 new), -1 if they are not the
    // ones sent.
    int PendingAtNextStart() {
        DesktopNotifications reopened(engine_, dir_.Path());
        const auto& pending = reopened.ListPending();
        if (pending.empty() || pending[0].notification.title != "Old") return -1;
        if (pending.size() == 1) return 1;
        return pending.size() == 2 && pending[1].notification.title == "New" ? 2 : -1;
    }
};

TEST_F(NotificationsFaultTest, APowerCutAtAnyStepOfASaveLeavesTheOldOrTheNewList) {
    WriteOld();
    const std::vector<DiskStep> steps = Trace([&] { SendSecond(); });
    const int total = static_cast<int>(steps.size());
    for (NameDurability names : {NameDurability::AtDirectorySync, NameDurability::AtOnce}) {
        for (int cut = 1; cut <= total + 1; ++cut) {
            SCOPED_TRACE("power cut before " + StepName(steps, cut));
            WriteOld();
            FaultDisk disk(dir_.Path(), names);
            disk.CutPowerAt(cut);
            Through(disk, [&] { SendSecond(); });
            disk.RestoreDurableState();
            const int pending = PendingAtNextStart();
            EXPECT_TRUE(pending == 1 || pending == 2) << pending;
            if (cut > total) {
                EXPECT_EQ(pending, 2);
            }
            EXPECT_THAT(FileNames(), ElementsAre(DesktopNotifications::kFileName));
        }
    }
}

TEST_F(NotificationsFaultTest, AFailedStepOfASaveIsReportedAndKeepsTheOldList) {
    WriteOld();
    const std::vector<DiskStep> steps = Trace([&] { SendSecond(); });
    const int rename =
        static_cast<int>(std::find_if(steps.begin(), steps.end(),
                                      [](const DiskStep& s) { return s.call == "rename"; }) -
                         steps.begin() + 1);
    for (int error : kErrors) {
        for (int step = 1; step <= static_cast<int>(steps.size()); ++step) {
            SCOPED_TRACE(std::string(std::strerror(error)) + " at " + StepName(steps, step));
            WriteOld();
            FaultDisk disk(dir_.Path());
            disk.FailAt(step, error, true);
            LogCapture log;
            Through(disk, [&] { SendSecond(); });
            EXPECT_TRUE(Reported(log, File(), error));
            EXPECT_EQ(PendingAtNextStart(), step > rename ? 2 : 1);
            EXPECT_THAT(FileNames(), ElementsAre(DesktopNotifications::kFileName));
        }
    }
}

// ---- device-id ----------------------------------------------------------------------------------

class DeviceIdFaultTest : public WriterFaultTest {
  protected:
    std::filesystem::path File() const { return dir_.Path() / DesktopDevice::kIdFileName; }

    std::string IdAtStart() {
        DesktopDevice device(engine_, dir_.Path());
        return device.UniqueDeviceId();
    }

    std::string OnDisk() const {
        std::error_code error;
        if (!std::filesystem::exists(File(), error)) return "";
        std::string text = ReadBytes(File());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
};

// The first start makes the id; whatever step the power goes at, the next start finds that id
// or (when it never reached the disk) makes one and keeps it, and never finds an empty file.
TEST_F(DeviceIdFaultTest, APowerCutWhileTheIdIsFirstSavedNeverLeavesAnEmptyIdFile) {
    const std::vector<DiskStep> steps = Trace([&] { IdAtStart(); });
    std::filesystem::remove(File());
    const int total = static_cast<int>(steps.size());
    int kept = 0, madeAgain = 0;
    for (NameDurability names : {NameDurability::AtDirectorySync, NameDurability::AtOnce}) {
        for (int cut = 1; cut <= total + 1; ++cut) {
            SCOPED_TRACE("power cut before " + StepName(steps, cut));
            std::filesystem::remove(File());
            FaultDisk disk(dir_.Path(), names);
            disk.CutPowerAt(cut);
            std::string first;
            Through(disk, [&] { first = IdAtStart(); });
            EXPECT_TRUE(IsDeviceId(first));
            disk.RestoreDurableState();

            const std::string second = IdAtStart();
            EXPECT_TRUE(IsDeviceId(second));
            EXPECT_EQ(OnDisk(), second);
            EXPECT_EQ(IdAtStart(), second) << "the id is made once";
            if (cut > total) {
                EXPECT_EQ(second, first);
            }
            (second == first ? kept : madeAgain)++;
            EXPECT_THAT(FileNames(), ElementsAre(DesktopDevice::kIdFileName));
        }
    }
    std::printf("device id: %d power cuts; id kept %d, made again (never on disk) %d\n",
                kept + madeAgain, kept, madeAgain);
}

TEST_F(DeviceIdFaultTest, AnIdOnDiskIsNeverReplacedAndAFailedFirstSaveIsReported) {
    const std::vector<DiskStep> steps = Trace([&] { IdAtStart(); });
    const std::string made = OnDisk();
    ASSERT_TRUE(IsDeviceId(made));
    // Later starts read the id and write nothing, whatever the disk does.
    for (int error : kErrors) {
        FaultDisk disk(dir_.Path());
        disk.FailAt(1, error, true);
        std::string id;
        Through(disk, [&] { id = IdAtStart(); });
        EXPECT_EQ(id, made);
        EXPECT_EQ(OnDisk(), made);
    }
    // A first start whose save fails keeps the id for the run, says so, and leaves no file.
    for (int error : kErrors) {
        for (int step = 1; step <= static_cast<int>(steps.size()); ++step) {
            SCOPED_TRACE(std::string(std::strerror(error)) + " at " + StepName(steps, step));
            std::filesystem::remove(File());
            FaultDisk disk(dir_.Path());
            disk.FailAt(step, error, true);
            LogCapture log;
            std::string id;
            Through(disk, [&] { id = IdAtStart(); });
            EXPECT_TRUE(IsDeviceId(id));
            // Even a failure after the rename is reported: the id may not have reached the disk.
            EXPECT_TRUE(Reported(log, File(), error));
            EXPECT_THAT(log.Texts(LogLevel::Warning),
                        ::testing::Contains(HasSubstr("the id lasts for this run only")));
            // The next start: the id that reached the disk, or a new one; never an empty file.
            const std::string next = IdAtStart();
            EXPECT_TRUE(IsDeviceId(next));
            EXPECT_EQ(OnDisk(), next);
            EXPECT_THAT(FileNames(), ElementsAre(DesktopDevice::kIdFileName));
        }
    }
}

// ---- analytics.jsonl ----------------------------------------------------------------------------

class AnalyticsFaultTest : public WriterFaultTest {
  protected:
    std::filesystem::path File() const { return dir_.Path() / DesktopAnalytics::kFileName; }

    std::vector<std::string> Events() const {
        std::vector<std::string> lines;
        EXPECT_FALSE(ReadWholeLines(File(), 1 << 20, lines));
        std::vector<std::string> events;
        for (const std::string& line : lines) {
            const size_t at = line.find("\"event\":\"");
            events.push_back(at == std::string::npos
                                 ? "?"
                                 : line.substr(at + 9, line.find('"', at + 9) - at - 9));
        }
        return events;
    }
};

// The power goes in the middle of an event's write: half the line reached the disk. The next
// start cuts the torn line (with a warning) and goes on appending after the whole ones.
TEST_F(AnalyticsFaultTest, ALineTornByAPowerCutIsCutAtTheNextStartAndTheRestKept) {
    {
        DesktopAnalytics analytics(engine_, dir_.Path());
        analytics.LogEvent("first");
    }
    {
        DesktopAnalytics analytics(engine_, dir_.Path());
        analytics.LogEvent("second");  // opens the file first: the write is the last step
        const std::vector<DiskStep> steps = Trace([&] { analytics.LogEvent("probe"); });
        ASSERT_EQ(steps.back().call, "write");
        FaultDisk disk(dir_.Path());
        disk.ShortWriteAt(1);
        disk.CutPowerAt(2);
        Through(disk, [&] { analytics.LogEvent("torn"); });
    }
    {
        LogCapture log;
        EXPECT_THAT(Events(), ElementsAre("first", "second", "probe"));
        EXPECT_THAT(log.Texts(LogLevel::Warning),
                    ElementsAre(HasSubstr("skipped a torn last line")));
    }
    LogCapture log;
    DesktopAnalytics next(engine_, dir_.Path());
    next.LogEvent("after");
    EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(HasSubstr("cut a torn last line")));
    EXPECT_THAT(Events(), ElementsAre("first", "second", "probe", "after"));
}

// Each step of an event's append fails in turn (and a write comes back short): the event is
// left out with one warning naming the file and the error, the file keeps its whole lines, and
// events are recorded again once the disk recovers.
TEST_F(AnalyticsFaultTest, AFailedAppendLeavesTheEventOutAndTheFileWhole) {
    // The steps of the first event of a run: opening the file, then writing the line.
    std::vector<DiskStep> firstSteps;
    {
        DesktopAnalytics analytics(engine_, dir_.Path());
        firstSteps = Trace([&] { analytics.LogEvent("traced"); });
    }
    int runs = 0;
    for (int error : kErrors) {
        for (int step = 1; step <= static_cast<int>(firstSteps.size()); ++step) {
            SCOPED_TRACE(std::string(std::strerror(error)) + " at " + StepName(firstSteps, step));
            std::filesystem::remove(File());
            {
                DesktopAnalytics analytics(engine_, dir_.Path());
                analytics.LogEvent("before");
            }
            LogCapture log;
            DesktopAnalytics analytics(engine_, dir_.Path());
            FaultDisk disk(dir_.Path());
            disk.FailAt(step, error, true);
            Through(disk, [&] {
                analytics.LogEvent("lost");
                analytics.LogEvent("lost_too");
            });
            EXPECT_TRUE(Reported(log, File(), error));
            EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "one warning for a run of failures";
            EXPECT_THAT(Events(), ElementsAre("before"));
            analytics.LogEvent("recovered");
            DesktopAnalytics next(engine_, dir_.Path());
            next.LogEvent("next_start");
            EXPECT_THAT(Events(), ElementsAre("before", "recovered", "next_start"));
            EXPECT_THAT(FileNames(), ElementsAre(DesktopAnalytics::kFileName));
            ++runs;
        }
    }
    // A write that comes back short (a disk filling up) is cut back, leaving no half line.
    {
        std::filesystem::remove(File());
        DesktopAnalytics analytics(engine_, dir_.Path());
        analytics.LogEvent("before");
        FaultDisk disk(dir_.Path());
        disk.ShortWriteAt(1);
        LogCapture log;
        Through(disk, [&] { analytics.LogEvent("short"); });
        EXPECT_THAT(log.Texts(LogLevel::Warning), ElementsAre(HasSubstr(std::strerror(ENOSPC))));
        EXPECT_THAT(Events(), ElementsAre("before"));
        EXPECT_EQ(ReadBytes(File()).back(), '\n');
    }
    std::printf(
        "analytics: %d failed appends (ENOSPC, EIO, EACCES at each of %zu steps), one "
        "short write, one torn line; no half line kept\n",
        runs, firstSteps.size());
}

}  // namespace
}  // namespace engine::testing
