// A game killed in the middle of saving: a child process flushes the settings store in a loop,
// each round with new values, and is killed with SIGKILL at every step of a flush in turn and
// at 300 seeded random moments. Each kill is followed by a restart that must find the store as
// of the last flush that returned, or of the one under way, whole: never torn, never empty,
// never a temporary file taken for the store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/settings/file_calls.hpp"
#include "engine/settings/settings_store.hpp"
#include "tests/engine/settings/settings_store_fixture.hpp"

namespace engine::testing {
namespace {

constexpr int kKeys = 12;

// The store as of round `round`: every key changes each round and the texts change length,
// so a torn or mixed file cannot pass for a whole one.
struct RoundState {
    int round;

    std::string Key(int k) const { return "key" + std::to_string(k); }
    int Number(int k) const { return round * 1000 + k; }
    std::string Text(int k) const {
        return std::string(static_cast<size_t>((round * 7 + k * 13) % 90), 'a' + k) + "#" +
               std::to_string(round);
    }
    void Apply(SettingsStore& store) const {
        store.SetInt("Round", round);
        for (int k = 0; k < kKeys; ++k) {
            if (k % 2 == 0) {
                store.SetInt(Key(k), Number(k));
            } else {
                store.SetString(Key(k), Text(k));
            }
        }
    }
    // The keys of this round that `store` does not hold as they were set.
    int KeysLost(const SettingsStore& store) const {
        int lost = store.GetInt("Round", -1) == round ? 0 : 1;
        for (int k = 0; k < kKeys; ++k) {
            const bool same = k % 2 == 0 ? store.GetInt(Key(k), -1) == Number(k)
                                         : store.GetString(Key(k), "?") == Text(k);
            lost += same ? 0 : 1;
        }
        return lost;
    }
};

// Caps each write, so that a flush takes several writes and a kill can fall between them, and
// names each call it makes. At call `stopAt` (counted from the first call after it is put in
// place; 0 never) the child stops itself, just after the call, for the parent to kill.
class SteppedDisk : public FileCalls {
  public:
    explicit SteppedDisk(int stopAt) : stopAt_(stopAt) {}

    int Open(const char* path, int flags, mode_t mode) override {
        return After("open", FileCalls::Open(path, flags, mode));
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        return After("write", FileCalls::Write(fd, data, std::min<size_t>(size, kMaxWrite)));
    }
    int Fsync(int fd) override { return After("fsync", FileCalls::Fsync(fd)); }
    int Close(int fd) override { return After("close", FileCalls::Close(fd)); }
    int Rename(const char* from, const char* to) override {
        return After("rename", FileCalls::Rename(from, to));
    }
    int Unlink(const char* path) override { return After("unlink", FileCalls::Unlink(path)); }
    int Fchmod(int fd, mode_t mode) override {
        return After("fchmod", FileCalls::Fchmod(fd, mode));
    }

    const std::vector<std::string>& Calls() const { return calls_; }

    static constexpr size_t kMaxWrite = 160;

  private:
    template <typename Result>
    Result After(const char* call, Result result) {
        calls_.push_back(call);
        if (static_cast<int>(calls_.size()) == stopAt_) ::raise(SIGSTOP);
        return result;
    }

    int stopAt_;
    std::vector<std::string> calls_;
};

struct KillOutcome {
    int lastFlushed = 0;  // the round of the last flush that returned true
    bool killed = false;
};

class SettingsStoreKillTest : public SettingsStoreTest {
  protected:
    SettingsStoreKillTest() { Log::SetStderrEnabled(false); }
    ~SettingsStoreKillTest() override { Log::SetStderrEnabled(true); }

    // The child: reopens the store, then flushes rounds after the one it found, telling the
    // parent each round whose flush returned. Never returns.
    [[noreturn]] void RunChild(int reportFd, int stopAt) {
        SettingsStore store(File());
        store.Load();
        SteppedDisk disk(stopAt);
        ScopedFileCalls use(disk);
        const char ready = 'r';
        if (::write(reportFd, &ready, 1) != 1) ::_exit(3);
        for (int round = store.GetInt("Round", 0) + 1;; ++round) {
            RoundState{round}.Apply(store);
            if (!store.Flush()) ::_exit(2);
            if (::write(reportFd, &round, sizeof round) != sizeof round) ::_exit(3);
            if (round > kMaxRounds) ::_exit(0);
        }
    }

    // Starts a child and kills it at call `stopAt` of its flushes (0: after `delay` instead).
    KillOutcome KillChild(int stopAt, std::chrono::microseconds delay) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            RunChild(pipeFds[1], stopAt);
        }
        ::close(pipeFds[1]);
        char ready = 0;
        EXPECT_EQ(::read(pipeFds[0], &ready, 1), 1);
        int status = 0;
        if (stopAt > 0) {
            EXPECT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            EXPECT_TRUE(WIFSTOPPED(status)) << "the child did not reach call " << stopAt;
        } else {
            std::this_thread::sleep_for(delay);
        }
        ::kill(pid, SIGKILL);
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        KillOutcome outcome;
        outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        int round = 0;
        while (::read(pipeFds[0], &round, sizeof round) == sizeof round) {
            outcome.lastFlushed = round;
        }
        ::close(pipeFds[0]);
        return outcome;
    }

    // Restarts after a kill: the store must hold round `before` (the last flushed) or the one
    // after it, whole, with no other file left beside it.
    void Restart(const KillOutcome& outcome, int before, const std::string& moment) {
        SCOPED_TRACE(moment);
        const int flushed = std::max(outcome.lastFlushed, before);
        const SettingsStore reopened = Reloaded();
        const int round = reopened.GetInt("Round", 0);
        EXPECT_TRUE(outcome.killed);
        EXPECT_THAT(FileNames(), ::testing::ElementsAre("settings.json"));
        if (round == flushed) {
            ++old_;
        } else if (round == flushed + 1) {
            ++new_;
        } else {
            ADD_FAILURE() << "reopened round " << round << ", last flushed " << flushed;
        }
        // Lost beyond the change under way: any key of the last flushed round not there, or
        // not there as the round under way set it.
        const int lost = round == flushed ? RoundState{flushed}.KeysLost(reopened)
                                          : RoundState{flushed + 1}.KeysLost(reopened);
        keysLost_ += lost;
        EXPECT_EQ(lost, 0);
        ++kills_;
    }

    // The calls of one flush, traced in this process with writes cut as the child cuts them.
    std::vector<std::string> TraceFlush() {
        SettingsStore store = Reloaded();
        SteppedDisk disk(0);
        {
            ScopedFileCalls use(disk);
            RoundState{store.GetInt("Round", 0) + 1}.Apply(store);
            EXPECT_TRUE(store.Flush());
        }
        return disk.Calls();
    }

    static constexpr int kMaxRounds = 100000;
    int kills_ = 0;
    int old_ = 0;
    int new_ = 0;
    int keysLost_ = 0;
};

TEST_F(SettingsStoreKillTest, AKillAtEveryStepOfAFlushAndAtRandomMomentsLosesNoFlushedKey) {
    // Round 1 on disk, so that every kill has an old state to fall back to.
    SettingsStore first(File());
    RoundState{1}.Apply(first);
    ASSERT_TRUE(first.Flush());

    const std::vector<std::string> traced = TraceFlush();
    std::string trace;
    for (const std::string& call : traced) trace += (trace.empty() ? "" : ", ") + call;
    const int steps = static_cast<int>(traced.size());

    // After every call of the child's first flush in turn (a flush of another round may take a
    // write more or less; a stop past its end falls in the next flush).
    for (int call = 1; call <= steps; ++call) {
        const int before = Reloaded().GetInt("Round");
        Restart(KillChild(call, {}), before, "killed after call " + std::to_string(call));
    }
    const int stepKills = kills_;

    // 300 random moments, the same every run.
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> micros(0, 4000);
    for (int i = 0; i < 300; ++i) {
        const int before = Reloaded().GetInt("Round");
        const int delay = micros(random);
        Restart(KillChild(0, std::chrono::microseconds(delay)), before,
                "killed " + std::to_string(delay) + " us after start");
    }
    std::printf(
        "kills: %d (%d after each call of a flush: %s; 300 at random moments); "
        "reopened old %d, new %d; keys lost %d\n",
        kills_, stepKills, trace.c_str(), old_, new_, keysLost_);
    EXPECT_EQ(keysLost_, 0);
}

}  // namespace
}  // namespace engine::testing
