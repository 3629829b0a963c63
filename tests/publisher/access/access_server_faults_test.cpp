// The access server's output file on a disk that fails or loses power: a report that cannot
// be stored whole is answered 500 and leaves no half line, the reports before it stay, and a
// line torn by a power cut is cut when the server next opens the file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/log.hpp"
#include "engine/settings/append_file.hpp"
#include "engine/settings/file_calls.hpp"
#include "tests/engine/settings/fault_disk.hpp"
#include "tests/publisher/access/running_access_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace access_server {
namespace {

using engine::testing::FaultDisk;
using ::testing::HasSubstr;
using testing::RunningServer;

std::string Form(const std::string& region) {
    return "cc=" + region +
           "&platform=android&cuid=10da3ccb56fa7d584fbbf7ffc67b808e&access_type=access";
}

// The regions of the reports in `file`, in order; whole lines only.
std::vector<std::string> Regions(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    EXPECT_FALSE(engine::ReadWholeLines(file, 1 << 20, lines));
    std::vector<std::string> regions;
    for (const std::string& line : lines) {
        regions.push_back(nlohmann::json::parse(line).value("cc", "?"));
    }
    return regions;
}

TEST(AccessServerFaults, AReportThatCannotBeStoredIsAnswered500AndLeavesNoHalfLine) {
    engine::testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "reports.jsonl";
    for (int error : {ENOSPC, EIO, EACCES}) {
        SCOPED_TRACE(std::strerror(error));
        std::filesystem::remove(file);
        RunningServer server({.out = file});
        ASSERT_EQ(server.Post(Form("GB")), 200);
        {
            // The write fails, and so does cutting the file back after it.
            FaultDisk disk(dir.Path());
            disk.FailAt(1, error, true);
            engine::ScopedFileCalls use(disk);
            EXPECT_EQ(server.Post(Form("FR")), 500);
        }
        {
            // A write that comes back short is cut back.
            FaultDisk disk(dir.Path());
            disk.ShortWriteAt(1);
            engine::ScopedFileCalls use(disk);
            EXPECT_EQ(server.Post(Form("DE")), 500);
        }
        {
            // The line is written but cannot be synced: it is cut, so the game's retry does
            // not store it twice.
            FaultDisk disk(dir.Path());
            disk.FailAt(2, error);
            engine::ScopedFileCalls use(disk);
            EXPECT_EQ(server.Post(Form("IT")), 500);
            EXPECT_EQ(disk.Steps().at(1).call, "fsync");
        }
        EXPECT_EQ(server.Post(Form("JP")), 200) << "the disk recovered";
        EXPECT_THAT(Regions(file), ::testing::ElementsAre("GB", "JP"));
        const std::string console = server.StopAndReadConsole();
        EXPECT_THAT(console, HasSubstr("could not be stored (500): cannot append to '" +
                                       file.string() + "': " + std::strerror(error)));
    }
}

// The game takes a 200 for its report delivered and does not send it again that day, so a
// report answered 200 must survive a power cut, in a file the server has only just made.
TEST(AccessServerFaults, AReportAnswered200SurvivesAPowerCut) {
    engine::testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "reports.jsonl";
    {
        FaultDisk disk(dir.Path());
        engine::ScopedFileCalls use(disk);
        RunningServer server({.out = file});
        ASSERT_EQ(server.Post(Form("GB")), 200);
        ASSERT_EQ(server.Post(Form("FR")), 200);
        disk.CutPowerAt(static_cast<int>(disk.Steps().size()) + 1);
        server.StopAndReadConsole();
        disk.RestoreDurableState();
    }
    EXPECT_THAT(Regions(file), ::testing::ElementsAre("GB", "FR"));
}

TEST(AccessServerFaults, ALineTornByAPowerCutIsCutWhenTheServerNextStarts) {
    engine::testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "reports.jsonl";
    engine::LogCapture log;
    {
        RunningServer server({.out = file});
        ASSERT_EQ(server.Post(Form("GB")), 200);
        // The power goes while the line is written: half of it is on the disk.
        FaultDisk disk(dir.Path());
        disk.ShortWriteAt(1);
        disk.CutPowerAt(2);
        engine::ScopedFileCalls use(disk);
        server.Post(Form("FR"));
    }
    RunningServer restarted({.out = file});
    EXPECT_THAT(log.Texts(engine::LogLevel::Warning),
                ::testing::Contains(HasSubstr("cut a torn last line")));
    ASSERT_EQ(restarted.Post(Form("JP")), 200);
    EXPECT_THAT(Regions(file), ::testing::ElementsAre("GB", "JP"));
}

}  // namespace
}  // namespace access_server
