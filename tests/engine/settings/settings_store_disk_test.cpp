// The settings store against a disk that misbehaves: files it may not read, writes that fail,
// processes killed mid-flush, links planted beside its file. Whatever the root test runner may
// do regardless of permissions runs in a child process as an ordinary user (child_process.hpp).

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/settings/settings_store.hpp"
#include "tests/engine/settings/child_process.hpp"
#include "tests/engine/settings/settings_store_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using engine::testing::ModeOf;
using engine::testing::ReadBytes;
using engine::testing::ResultInChild;
using engine::testing::RunInChild;
using engine::testing::SettingsStoreTest;
using engine::testing::Strings;
using engine::testing::WriteBytes;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using Json = nlohmann::json;

// Stage 12 is what tells this file's data from the values the tests set afterwards, such as 1 or
// 13.
const std::string kProgress =
    R"({"format": 1, "values": {"PREF_IDCU": "0123456789abcdef0123456789abcdef", "StageLevel": 12}})";

// Lowers a soft resource limit of this process until destroyed or restored; the hard limit is
// left alone, so the old value can come back.
class SoftLimit {
  public:
    // Restore acts only if the limit was really lowered, so a refused setrlimit leaves nothing to
    // undo.
    SoftLimit(decltype(RLIMIT_NOFILE) resource, rlim_t value) : resource_(resource) {
        ::getrlimit(resource_, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = value;
        lowered_ = ::setrlimit(resource_, &lowered) == 0;
    }
    ~SoftLimit() { Restore(); }
    SoftLimit(const SoftLimit&) = delete;
    SoftLimit& operator=(const SoftLimit&) = delete;

    // May be called early; the flag makes the destructor's second call do nothing. Raising a soft
    // limit back up to the hard limit needs no privilege, so this works for the unprivileged child
    // too.
    void Restore() {
        if (lowered_) ::setrlimit(resource_, &saved_);
        lowered_ = false;
    }

  private:
    decltype(RLIMIT_NOFILE) resource_;
    rlimit saved_{};
    bool lowered_ = false;
};

// The mask belongs to the whole process and umask can only be read by setting it, so the
// constructor keeps the value that the call returns.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(saved_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t saved_;
};

// How the store's messages name its file.
std::string Quoted(const fs::path& file) {
    return "'" + file.string() + "'";
}

// Callers pass store.Flush() as the last argument. It runs before this body, so the dirty flag,
// the failed flag and the log texts all describe the state after the flush.
Json Outcome(const SettingsStore& store, const LogCapture& log, bool flushed) {
    return {{"flushed", flushed},
            {"dirty", store.Dirty()},
            {"failed", store.LastFlushFailed()},
            {"warnings", log.Texts(LogLevel::Warning)},
            {"errors", log.Texts(LogLevel::Error)}};
}

// Mode 0 denies reading even to the file's owner, but a rename needs write permission on the
// directory only, so the store can still move the file aside.
TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideWholeAndSavingGoesOn) {
    WriteBytes(File(), kProgress);
    ::chmod(File().c_str(), 0);

    Json child = ResultInChild(temp_.Path(), [this] {
        LogCapture log;
        SettingsStore store = Reloaded();
        // Read before SetInt, to show that the load itself brought in none of the unreadable
        // file's values.
        const bool had_stage = store.HasKey("StageLevel");
        store.SetInt("StageLevel", 1);
        Json outcome = Outcome(store, log, store.Flush());
        outcome["had_stage"] = had_stage;
        return outcome;
    });

    const fs::path aside = temp_.Path() / "settings.json.bad";
    EXPECT_EQ(child["had_stage"], false);
    EXPECT_THAT(Strings(child["warnings"]),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("Permission denied"),
                                  HasSubstr(Quoted(aside)))));
    // The mode is still 0, so moving the file aside did not open it up to anyone.
    EXPECT_EQ(ModeOf(aside), 0u);
    ::chmod(aside.c_str(), 0600);  // so a test run without root can look inside
    EXPECT_EQ(ReadBytes(aside), kProgress) << "the player's data is kept whole";
    EXPECT_EQ(child["flushed"], true);
    EXPECT_EQ(Reloaded().GetInt("StageLevel"), 1);
}

// Makes both reading and renaming fail during the load, then lifts the directory's restriction.
// The flush that follows could write, so its refusal comes from the store remembering that the
// file's contents were never read.
TEST_F(SettingsStoreTest, UnreadableFileThatCannotBeMovedIsNeverSavedOver) {
    WriteBytes(File(), kProgress);
    ::chmod(File().c_str(), 0);

    Json child = ResultInChild(temp_.Path(), [this] {
        LogCapture log;
        // Construction and loading are separate here because the directory must be locked between
        // them.
        SettingsStore store(File());
        ::chmod(temp_.Path().c_str(), 0500);  // no renaming at load...
        store.Load();
        ::chmod(temp_.Path().c_str(), 0700);  // ...though a flush could write
        store.SetInt("StageLevel", 1);
        Json outcome = Outcome(store, log, store.Flush());
        // The comma operator makes the file readable before its bytes are read; the child owns it
        // by then, so the chmod is allowed.
        outcome["file"] = (::chmod(File().c_str(), 0600), ReadBytes(File()));
        store.Load();  // the next launch, once the file can be read
        outcome["stage_at_next_load"] = store.GetInt("StageLevel");
        return outcome;
    });

    EXPECT_THAT(Strings(child["warnings"]),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("Permission denied"),
                                  HasSubstr("could not be moved aside"), HasSubstr("kept"))));
    EXPECT_EQ(child["flushed"], false);
    EXPECT_EQ(child["dirty"], true);
    EXPECT_EQ(child["failed"], true);
    EXPECT_THAT(Strings(child["errors"]), ElementsAre(HasSubstr(Quoted(File()))));
    EXPECT_EQ(child["file"], kProgress);
    // 12 comes from the file: the load replaced the 1 that was never saved.
    EXPECT_EQ(child["stage_at_next_load"], 12);
    // Neither a ".bad" copy nor a temporary was left in the directory.
    EXPECT_THAT(FileNames(), ElementsAre("settings.json"));
}

TEST_F(SettingsStoreTest, FileUnreadForWantOfDescriptorsIsKeptForTheNextLoad) {
    WriteBytes(File(), kProgress);

    Json child = ResultInChild(temp_.Path(), [this] {
        LogCapture log;
        SettingsStore store(File());
        // open returns the lowest free descriptor and RLIMIT_NOFILE is one above the highest
        // allowed. If this gives 5, then 0 to 4 are in use, and a limit of 5 makes the next open
        // fail with EMFILE while the open ones keep working.
        const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowest_free);
        {
            const SoftLimit no_more_files(RLIMIT_NOFILE, static_cast<rlim_t>(lowest_free));
            // Only the load runs under the limit. It is back to normal before the flush, so the
            // refusal to save is not caused by a lack of descriptors.
            store.Load();
        }
        const bool had_stage = store.HasKey("StageLevel");
        store.SetInt("StageLevel", 1);
        Json outcome = Outcome(store, log, store.Flush());
        outcome["had_stage"] = had_stage;
        store.Load();
        outcome["stage_at_next_load"] = store.GetInt("StageLevel");
        return outcome;
    });

    EXPECT_EQ(child["had_stage"], false);
    EXPECT_THAT(Strings(child["warnings"]),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("Too many open files"),
                                  HasSubstr("kept"))));
    EXPECT_EQ(child["flushed"], false);
    EXPECT_THAT(Strings(child["errors"]), ElementsAre(HasSubstr(Quoted(File()))));
    EXPECT_EQ(child["stage_at_next_load"], 12);
    EXPECT_EQ(ReadBytes(File()), kProgress);
    EXPECT_THAT(FileNames(), ElementsAre("settings.json"));
}

// Tests both sides of the limit of 4194304 bytes: one byte more is refused before the old file is
// touched, and exactly the limit is written and can be loaded again.
TEST_F(SettingsStoreTest, FlushWritesNothingLargerThanLoadReads) {
    SettingsStore store(File());
    store.SetString("Big", "");
    ASSERT_TRUE(store.Flush());
    const std::string before = ReadBytes(File());
    // The file with an empty string holds everything but the payload, and each 'x' adds one byte
    // since JSON does not escape it. If that file took 50 bytes, room would be 4194254.
    const size_t room = SettingsStore::kMaxFileBytes - before.size();

    store.SetString("Big", std::string(room + 1, 'x'));
    LogCapture log;
    EXPECT_FALSE(store.Flush());
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("4194305 bytes"),
                                  HasSubstr("4194304 bytes"))));
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(store.LastFlushFailed());
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_THAT(FileNames(), ElementsAre("settings.json"));

    // The same store recovers after the refused flush: a value one byte shorter is saved and
    // clears the failed flag.
    store.SetString("Big", std::string(room, 'x'));
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(store.LastFlushFailed());
    EXPECT_EQ(fs::file_size(File()), SettingsStore::kMaxFileBytes);
    EXPECT_EQ(Reloaded().GetString("Big").size(), room) << "a file of exactly the limit loads";
}

TEST_F(SettingsStoreTest, FailedWriteIsReportedAndLeavesThePreviousFile) {
    SettingsStore store(File());
    store.SetInt("StageLevel", 12);
    ASSERT_TRUE(store.Flush());
    const std::string before = ReadBytes(File());

    // The child works on its own copy of the store, so the parent's object keeps its old state;
    // only changes to the files are visible to both.
    Json child = ResultInChild(temp_.Path(), [this, &store] {
        // With SIGXFSZ ignored, a write past the file size limit fails as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // 1024 bytes is far below the 65536 of the value, so the write has to fail partway.
        SoftLimit small_files(RLIMIT_FSIZE, 1024);
        store.SetString("Big", std::string(64 * 1024, 'x'));
        LogCapture log;
        Json outcome = Outcome(store, log, store.Flush());
        // The names and bytes are taken before the limit is lifted, since the later flush replaces
        // the file.
        outcome["names"] = FileNames();
        outcome["file"] = ReadBytes(File());
        small_files.Restore();
        // No value is set again: the failed flush left the store dirty, and that alone makes this
        // one write.
        outcome["flushed_later"] = store.Flush();
        outcome["failed_later"] = store.LastFlushFailed();
        return outcome;
    });

    EXPECT_EQ(child["flushed"], false);
    EXPECT_EQ(child["dirty"], true);
    EXPECT_EQ(child["failed"], true);
    EXPECT_THAT(Strings(child["errors"]),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("File too large"))));
    EXPECT_EQ(child["file"], before);
    EXPECT_THAT(Strings(child["names"]), ElementsAre("settings.json")) << "no temporary left";
    EXPECT_EQ(child["flushed_later"], true);
    EXPECT_EQ(child["failed_later"], false);
    EXPECT_EQ(Reloaded().GetString("Big").size(), 64u * 1024);
}

TEST_F(SettingsStoreTest, DirectoryInTheFilesPlaceFailsTheFlushAndStaysAsItIs) {
    SettingsStore store = Reloaded();
    store.SetInt("StageLevel", 3);
    // The directory appears after the load, so the flush is the first to meet it. The file inside
    // would reveal an attempt to clear the way by deleting it.
    fs::create_directory(File());
    WriteBytes(File() / "inside", "kept");

    LogCapture log;
    EXPECT_FALSE(store.Flush());
    EXPECT_TRUE(store.LastFlushFailed());
    EXPECT_TRUE(store.Dirty());
    EXPECT_THAT(log.Texts(LogLevel::Error),
                ElementsAre(AllOf(HasSubstr(Quoted(File())), HasSubstr("Is a directory"))));
    EXPECT_EQ(ReadBytes(File() / "inside"), "kept");
    EXPECT_THAT(FileNames(), ElementsAre("settings.json"));
}

// Each planted link leads to the victim file. Opening one for writing would change the victim's
// bytes, and setting a private mode through it would change its 0644, so both are checked.
TEST_F(SettingsStoreTest, FlushNeverWritesThroughALinkAtATemporaryName) {
    const fs::path victim = temp_.Path() / "victim";
    WriteBytes(victim, "someone else's file");
    ::chmod(victim.c_str(), 0644);
    SettingsStore store = Reloaded();
    // The names cover a fixed suffix, the process id, a counter and twelve zeros, which has the
    // same shape as the store's own temporaries.
    const std::vector<std::string> guessable = {
        "settings.json.tmp", "settings.json.tmp." + std::to_string(::getpid()),
        "settings.json.tmp.0", "settings.json.tmp.000000000000"};
    for (const std::string& name : guessable) {
        fs::create_symlink(victim, temp_.Path() / name);
    }
    store.SetInt("StageLevel", 3);

    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(ReadBytes(victim), "someone else's file");
    EXPECT_EQ(ModeOf(victim), 0644u);
    // Renaming a planted link into place would leave a link here.
    EXPECT_FALSE(fs::is_symlink(File()));
    EXPECT_EQ(Reloaded().GetInt("StageLevel"), 3);
}

// The child's death leaves a real temporary behind, beside which the test puts one more stale name
// and two that must survive. Opening the store has to tell them apart by name alone.
TEST_F(SettingsStoreTest, TemporaryOfAFlushKilledMidWriteIsRemovedWhenTheStoreIsOpened) {
    SettingsStore store(File());
    store.SetInt("StageLevel", 12);
    ASSERT_TRUE(store.Flush());

    // RunInChild is used directly because death by a signal is the expected outcome here, and
    // ResultInChild would report it as a test failure.
    const auto killed = RunInChild(temp_.Path(), [&store] {
        // A write past the file size limit ends the process with SIGXFSZ, in mid-flush.
        ::signal(SIGXFSZ, SIG_DFL);
        ::prctl(PR_SET_DUMPABLE, 0);  // and without a core dump
        const SoftLimit small_files(RLIMIT_FSIZE, 1024);
        store.SetString("Big", std::string(64 * 1024, 'x'));
        return Json{{"flushed", store.Flush()}};
    });
    ASSERT_EQ(killed.signal, SIGXFSZ) << killed.failure;
    // Makes sure that the kill left a temporary, without which the cleanup below would prove
    // nothing.
    ASSERT_THAT(FileNames(), Contains(MatchesRegex("settings\\.json\\.tmp\\.[0-9a-f]{12}")));
    WriteBytes(temp_.Path() / "settings.json.tmp", "left by an earlier version");
    // This one has the right ending but belongs to another file name, and the next has the right
    // beginning but "notes" is not twelve hex digits, so both must stay.
    WriteBytes(temp_.Path() / "other.json.tmp.0123456789ab", "another store's");
    WriteBytes(temp_.Path() / "settings.json.tmp.notes", "not a temporary");

    LogCapture log;
    const SettingsStore reopened = Reloaded();
    EXPECT_EQ(reopened.GetInt("StageLevel"), 12);
    // The cleanup is silent, and the saved stage 12 loads as though no flush had been interrupted.
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_THAT(FileNames(), ElementsAre("other.json.tmp.0123456789ab", "settings.json",
                                         "settings.json.tmp.notes"));
}

TEST_F(SettingsStoreTest, FileAndTheDirectoriesFlushCreatesArePrivateWhateverTheUmask) {
    // With a mask of 0 the system removes no permission bits, so the private modes below must come
    // from the store itself.
    const ScopedUmask permissive(0);
    const fs::path file = temp_.Path() / "data" / "brovik" / "settings.json";
    SettingsStore store(file);
    store.SetInt("StageLevel", 3);

    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
    // Both missing levels are checked, since a private "brovik" inside an open "data" would pass a
    // check of the last level alone.
    EXPECT_EQ(ModeOf(file.parent_path().parent_path()), 0700u);
}

// A file already at 0644 must not pass its mode on to what the flush leaves in its place.
TEST_F(SettingsStoreTest, FlushMakesAFileOthersCouldReadPrivate) {
    WriteBytes(File(), kProgress);
    ::chmod(File().c_str(), 0644);
    SettingsStore store = Reloaded();
    store.SetInt("StageLevel", 13);

    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(ModeOf(File()), 0600u);
}

}  // namespace
}  // namespace engine
