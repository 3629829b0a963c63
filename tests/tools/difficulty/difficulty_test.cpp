// The difficulty report: the real tool plays a small report (two layouts, two runs per
// profile) into a folder, the same each time; the summing up and the flagged falls in
// difficulty, on attempts made up for the purpose; and a bad command line refused.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "tools/difficulty/report.hpp"

namespace {

namespace fs = std::filesystem;

// Checks the difficulty report from two sides. Two tests start the built tool as a separate
// process through the shell, then judge it by its exit status, its log and the files it leaves.
// The third calls the report functions directly on attempts made by hand, so its expected figures
// can be worked out on paper. Files are read whole, and a file that cannot be opened reads as an
// empty string, so comparisons of contents need a check of size or text beside them.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end of the text adds no empty last line, so a CSV's count is its header plus
// its rows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Returns the raw status of std::system, not the exit code; zero still means success. Both output
// streams go to the log, whose folder must already exist.
int RunTool(const std::string& arguments, const fs::path& log) {
    const std::string command =
        std::string(BROVIK_DIFFICULTY) + " " + arguments + " >" + log.string() + " 2>&1";
    return std::system(command.c_str());
}

TEST(DifficultyReport, TheToolPlaysASmallReportTheSameEachTime) {
    const fs::path dir = engine::testing::ProcessTempDir() / "difficulty";
    // Leftovers of an earlier run could otherwise pass for this run's report. The logs are named
    // beside this folder, not in it, because it is gone when the shell opens them.
    fs::remove_all(dir);
    const std::string args = "--layouts 0,13 --runs 2 --jobs 2 --out ";
    ASSERT_EQ(RunTool(args + (dir / "a").string(), dir.string() + "-a.log"), 0)
        << Read(dir.string() + "-a.log");
    ASSERT_EQ(RunTool(args + (dir / "b").string(), dir.string() + "-b.log"), 0);

    const std::string attempts = Read(dir / "a" / "attempts.csv");
    EXPECT_EQ(attempts, Read(dir / "b" / "attempts.csv")) << "fixed seeds, the same attempts";
    // 13 lines. This also rules out two missing files, which would compare equal as empty strings.
    EXPECT_EQ(Lines(attempts).size(), 1u + 2 * 3 * 2);  // header, layouts x profiles x runs

    const std::vector<std::string> summary = Lines(Read(dir / "a" / "difficulty.csv"));
    ASSERT_EQ(summary.size(), 1u + 2 * 3);
    // rfind from position 0 tests for a prefix, leaving the later columns free to change.
    EXPECT_EQ(summary[1].rfind("0,careful,2,2,1.000,30.00,30.00,", 0), 0u)
        << "the careful bot clears layout 0 with full broods: " << summary[1];
    const std::string page = Read(dir / "a" / "difficulty.html");
    for (const char* plot : {"clear rate per layout and profile",
                             "difficulty over the layouts in play order", "deaths along each road"})
        EXPECT_NE(page.find(plot), std::string::npos) << plot;
}

// A negative deathShare means no death is recorded. On the road of 100, a share of 0.5 becomes a
// death at distance 50.
difficulty::AttemptResult Attempt(int layout, const bot::PlayerProfile& profile, bool cleared,
                                  float deathShare = -1) {
    difficulty::AttemptResult a;
    a.spec = {layout, profile, 0};
    a.cleared = cleared;
    a.roadLength = 100;
    a.followersLevel1 = 30;
    a.followersLevel2 = cleared ? 30 : 10;
    if (deathShare >= 0) a.death = difficulty::Death{deathShare * 100, "Walker"};
    return a;
}

TEST(DifficultyReport, SumsUpPerLayoutAndProfileAndFlagsLayoutsEasierThanTheOneBefore) {
    const std::vector<difficulty::AttemptResult> attempts = {
        Attempt(0, bot::kCarefulPlayer, true),
        Attempt(0, bot::kCarelessPlayer, true),
        Attempt(1, bot::kCarefulPlayer, true),
        Attempt(1, bot::kCarelessPlayer, false, 0.5f),
        Attempt(1, bot::kCarelessPlayer, false, 0.25f),
        Attempt(2, bot::kCarefulPlayer, true),
        Attempt(2, bot::kCarelessPlayer, true),
        Attempt(3, bot::kCarefulPlayer, false, 1.5f)};
    const std::vector<difficulty::Summary> s = difficulty::Summarise(attempts);
    // Layouts 0 to 2 give two summaries and layout 3, with no careless attempt, gives one. They
    // run by layout, then profile, so s[3] is layout 1's careless one.
    ASSERT_EQ(s.size(), 7u);
    const difficulty::Summary& careless1 = s[3];
    EXPECT_EQ(careless1.layout, 1);
    EXPECT_EQ(careless1.profile, "careless");
    EXPECT_EQ(careless1.attempts, 2);
    EXPECT_EQ(careless1.clears, 0);
    EXPECT_DOUBLE_EQ(careless1.followersLevel2, 10);
    EXPECT_EQ(careless1.deathShares, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(careless1.deathActors.at("Walker"), 2);
    EXPECT_EQ(s.back().deathShares, std::vector<float>{1.0f}) << "past the end line counts at it";

    // Layout 1 has three attempts and one clear, so two thirds fail. Averaging its two profiles'
    // clear rates would give one half instead.
    EXPECT_DOUBLE_EQ(difficulty::Difficulty(s, 1), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(difficulty::Difficulty(s, 2), 0);
    // Difficulty drops from 2/3 to 0 at layout 2. Layout 3, whose one attempt fails, is a rise and
    // stays unflagged.
    EXPECT_EQ(difficulty::DifficultyFalls(s), std::vector<int>{2});
}

TEST(DifficultyReport, ABadCommandLineIsRefusedNamingWhatIsWrong) {
    const fs::path log = engine::testing::ProcessTempDir() / "difficulty-bad.log";
    const struct {
        const char* args;
        const char* said;
    } cases[] = {{"--layouts 30", "\"30\" is not a layout or range within 0-27"},
                 {"--layouts 5-2", "\"5-2\" is not a layout or range"},
                 {"--profiles reckless", "\"reckless\" is not careful, average or careless"},
                 {"--runs 0", "--runs wants a number from 1 to 1000, got \"0\""},
                 {"--speed 3", "unknown option --speed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // The cases share one log; the redirection empties it first, so an earlier message cannot
        // satisfy a later case.
        const int status = RunTool(c.args, log);
        // The status must be unpacked: a crash is not a refusal, and exit code 2 does not appear
        // as a plain 2 in it.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
        EXPECT_NE(Read(log).find(c.said), std::string::npos) << Read(log);
    }
}

}  // namespace
