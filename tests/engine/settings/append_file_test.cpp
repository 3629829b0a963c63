// Line files on real disk files: a full disk (a file-size limit on this process) must never
// leave a half line behind, and a torn line left by a crash is cut or skipped, with a warning.

#include "engine/settings/append_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using testing::FileSizeLimit;
using ::testing::HasSubstr;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Open and AppendLine return an error that converts to false on success, so EXPECT_FALSE is the
// check for success here, and `why` carries the message for a failure.
class AppendFileTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return dir.Path() / "events.jsonl"; }

    // Opens File(), expecting success.
    void Open() { ASSERT_FALSE(file.Open(File(), why)) << why; }

    // Declared before `file`, so the file is destroyed, and with it done writing, before its
    // directory is removed.
    TempDir dir;
    AppendFile file;
    std::string why;
};

TEST_F(AppendFileTest, AppendsWholeLinesToAFileOnlyItsOwnerCanRead) {
    Open();
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_FALSE(file.AppendLine(R"({"n":1})", why)) << why;
    // An empty line is a valid line and becomes a lone newline.
    EXPECT_FALSE(file.AppendLine("", why)) << why;
    EXPECT_EQ(ReadBytes(File()), "{\"n\":1}\n\n");

    // A line with a newline of its own would be two lines, or a torn one.
    EXPECT_EQ(file.AppendLine("two\nlines", why), std::errc::invalid_argument);
    EXPECT_THAT(why, HasSubstr("'" + File().string() + "'"));
    // The refusal comes before any write: not even the part up to the inner newline reaches the
    // file.
    EXPECT_EQ(ReadBytes(File()), "{\"n\":1}\n\n");
}

TEST_F(AppendFileTest, AnExistingFileIsAppendedToAndNarrowedToMode0600) {
    WriteBytes(File(), "earlier\n");
    ::chmod(File().c_str(), 0644);
    // The file exists with mode 0644 by now, so the mode checked next can come only from Open
    // changing it, not from creating it.
    Open();
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_FALSE(file.AppendLine("later", why)) << why;
    EXPECT_EQ(ReadBytes(File()), "earlier\nlater\n");
}

TEST_F(AppendFileTest, AFullDiskLeavesNoHalfLineAndTheNextLineStartsClean) {
    Open();
    ASSERT_FALSE(file.AppendLine("first", why)) << why;
    const std::string line(100, 'x');
    {
        // The limit is on the size of the whole file. "first\n" takes 6 bytes, so 10 are left for
        // a line of 100 characters and its newline.
        FileSizeLimit full(6 + 10);
        // Crossing the limit: the kernel writes 10 of the 101 bytes and stops.
        EXPECT_EQ(file.AppendLine(line, why), std::errc::no_space_on_device);
        EXPECT_THAT(why, HasSubstr("cannot append to '" + File().string() + "'"));
        EXPECT_THAT(why, HasSubstr("wrote 10 of 101 bytes"));
        EXPECT_THAT(why, HasSubstr("the line was left out"));
        // The 10 bytes that did get through have been taken off again, which brings the file back
        // to its 6 bytes.
        EXPECT_EQ(ReadBytes(File()), "first\n");
        // At the limit already: nothing is written at all.
        FileSizeLimit fuller(6);
        // The error differs from the one above because the first write is already refused, so
        // there is no partial line to undo.
        EXPECT_EQ(file.AppendLine(line, why), std::errc::file_too_large);
        EXPECT_EQ(ReadBytes(File()), "first\n");
    }
    // Both limits ended with the block. Had the partial line stayed, this text would have been
    // glued to its ten x's.
    EXPECT_FALSE(file.AppendLine("third", why)) << why;
    EXPECT_EQ(ReadBytes(File()), "first\nthird\n");
}

struct TornCase {
    const char* name;
    std::string before;
    std::string after;  // once opened
    int warnings;
};

class AppendFileTornLine : public AppendFileTest, public ::testing::WithParamInterface<TornCase> {};

TEST_P(AppendFileTornLine, IsCutWhenTheFileIsOpened) {
    const TornCase& c = GetParam();
    WriteBytes(File(), c.before);
    // Starts before Open, which is where the torn line is found and the warning made.
    LogCapture log;
    Open();
    EXPECT_EQ(ReadBytes(File()), c.after);
    ASSERT_EQ(log.Count(LogLevel::Warning), c.warnings);
    if (c.warnings > 0) {
        EXPECT_EQ(log.Texts(LogLevel::Warning)[0],
                  "'" + File().string() + "': cut a torn last line of " +
                      std::to_string(c.before.size() - c.after.size()) +
                      " bytes, left by a write that did not finish");
    }
    // Shows that writing goes on at the shortened end: after "a\nb\n{\"ha" loses its last 4 bytes,
    // "next" follows directly on "b\n".
    EXPECT_FALSE(file.AppendLine("next", why)) << why;
    EXPECT_EQ(ReadBytes(File()), c.after + "next\n");
}

// In the last case the newline is byte 4096 of 8192, so the torn part is exactly 4096 bytes. A
// backward search that is off by one at the boundary would miss the newline and cut the whole
// file, or keep a stray byte.
INSTANTIATE_TEST_SUITE_P(
    Files, AppendFileTornLine,
    ::testing::Values(TornCase{"empty", "", "", 0}, TornCase{"whole", "a\nb\n", "a\nb\n", 0},
                      TornCase{"half_line", "a\nb\n{\"ha", "a\nb\n", 1},
                      TornCase{"only_a_half_line", "{\"ha", "", 1},
                      // Longer than the piece read at a time from the end.
                      TornCase{"long_half_line", "a\n" + std::string(9000, 'x'), "a\n", 1},
                      TornCase{"newline_at_a_piece_edge",
                               std::string(4095, 'a') + "\n" + std::string(4096, 'x'),
                               std::string(4095, 'a') + "\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppendFileTest, RefusesWhatIsNotARegularFileNamingIt) {
    std::filesystem::create_directory(dir.Path() / "folder");
    // The link's target does not exist, so following the link while creating a file would make it
    // appear; the last check looks for that.
    std::filesystem::create_symlink(dir.Path() / "target", dir.Path() / "link");
    // A plain blocking open for writing waits on a fifo until someone reads it, so Open has to
    // report an error here rather than hang.
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    for (const char* name : {"folder", "link", "fifo", "missing/events.jsonl"}) {
        SCOPED_TRACE(name);
        AppendFile refused;
        EXPECT_TRUE(refused.Open(dir.Path() / name, why));
        EXPECT_FALSE(refused.IsOpen());
        EXPECT_THAT(why, HasSubstr("'" + (dir.Path() / name).string() + "'"));
        // A failed Open leaves an object that can still be called: appending reports an error too.
        EXPECT_TRUE(refused.AppendLine("x", why));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "target")) << "a link is not followed";
}

// Thread t writes lines of 50 + t copies of the letter 'a' + t, so thread 0 writes 50 a's and
// thread 3 writes 53 d's. Letter and length vouch for each other: a line mixed from two threads
// breaks the first check below, a shortened or joined one the second.
TEST_F(AppendFileTest, LinesFromManyThreadsStayWhole) {
    Open();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            // Each thread has its own message string; the fixture's `why` would be written by four
            // threads at once.
            std::string ignored;
            for (int i = 0; i < kLines; ++i) file.AppendLine(std::string(50 + t, 'a' + t), ignored);
        });
    }
    for (std::thread& writer : writers) writer.join();
    std::vector<std::string> lines;
    // The lines and their newlines come to 200 * (51 + 52 + 53 + 54) = 42000 bytes, well under the
    // cap of 1 MiB.
    ASSERT_FALSE(ReadWholeLines(File(), 1 << 20, lines));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line, std::string(line.size(), line[0]));
        EXPECT_EQ(line.size(), 50u + static_cast<size_t>(line[0] - 'a'));
    }
}

TEST(ReadWholeLines, SkipsATornLastLineWithAWarningNamingTheFile) {
    TempDir dir;
    const auto file = dir.Path() / "events.jsonl";
    std::vector<std::string> lines;
    LogCapture log;

    WriteBytes(file, "a\n\nb\n");
    ASSERT_FALSE(ReadWholeLines(file, 1024, lines));
    EXPECT_THAT(lines, ElementsAre("a", "", "b"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);

    WriteBytes(file, "a\nb\n{\"ha");
    ASSERT_FALSE(ReadWholeLines(file, 1024, lines));
    // `lines` still held three entries from the first read, so this also shows that a read
    // replaces the contents and does not add to them.
    EXPECT_THAT(lines, ElementsAre("a", "b"));
    EXPECT_THAT(log.Texts(LogLevel::Warning),
                ElementsAre("'" + file.string() +
                            "': skipped a torn last line of 4 bytes, left by a write that did not "
                            "finish"));

    EXPECT_EQ(ReadWholeLines(dir.Path() / "missing", 1024, lines),
              std::errc::no_such_file_or_directory);
    // The file holds 8 bytes, 4 of them in the torn line, against a cap of 4.
    EXPECT_EQ(ReadWholeLines(file, 4, lines), std::errc::file_too_large);
}

}  // namespace
}  // namespace engine
