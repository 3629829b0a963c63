/*
 * Checks how log messages reach stderr and the registered sinks. The tests watch delivery through
 * LogCapture, which records for as long as it lives, through small sinks registered with AddSink,
 * or through gtest's stderr capture. The console switch and level are static state shared by the
 * whole process, so the fixture resets them around each test. A sink is a function plus a raw user
 * pointer, so it has to be removed before the object behind that pointer goes out of scope.
 */
#include "engine/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

// Tests change the console settings; every test starts and ends with the defaults.
class LogTest : public ::testing::Test {
  protected:
    void SetUp() override { RestoreConsole(); }
    void TearDown() override { RestoreConsole(); }

    // Runs before and after each test, so a test that fails halfway cannot leave the console
    // silenced for the next one. With the level at Info, messages of the three levels used here
    // are printed.
    static void RestoreConsole() {
        Log::SetStderrEnabled(true);
        Log::SetStderrLevel(LogLevel::Info);
    }
};

TEST_F(LogTest, CaptureKeepsLevelAndExactTextOfEveryMessage) {
    LogCapture capture;
    Log::Info("loaded \"stage_01\"");
    Log::Warning("  padded  ");
    // An empty text still counts as a message and must show up as a line of its own.
    Log::Error("");
    Log::Write(LogLevel::Warning, "first line\nsecond line");

    EXPECT_THAT(capture.Lines(),
                ElementsAre(LogLine{LogLevel::Info, "loaded \"stage_01\""},
                            LogLine{LogLevel::Warning, "  padded  "}, LogLine{LogLevel::Error, ""},
                            LogLine{LogLevel::Warning, "first line\nsecond line"}));
}

TEST_F(LogTest, ContainsMatchesWholeTextAtTheGivenLevelOnly) {
    LogCapture capture;
    Log::Warning("coin pool exhausted");

    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "coin pool exhausted"));
    EXPECT_FALSE(capture.Contains(LogLevel::Warning, "coin pool"));
    EXPECT_FALSE(capture.Contains(LogLevel::Warning, "coin pool exhausted "));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "coin pool exhausted"));
}

TEST_F(LogTest, CountAndTextsSelectByLevelInOrder) {
    LogCapture capture;
    Log::Error("a");
    Log::Info("b");
    Log::Error("c");

    EXPECT_EQ(capture.Count(LogLevel::Error), 2);
    EXPECT_EQ(capture.Count(LogLevel::Info), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    EXPECT_THAT(capture.Texts(LogLevel::Error), ElementsAre("a", "c"));
}

TEST_F(LogTest, ClearForgetsEarlierLinesButKeepsRecording) {
    LogCapture capture;
    Log::Info("before");
    capture.Clear();
    Log::Info("after");

    EXPECT_THAT(capture.Lines(), ElementsAre(LogLine{LogLevel::Info, "after"}));
}

TEST_F(LogTest, NestedCapturesBothRecordWhileAlive) {
    LogCapture outer;
    Log::Info("one");
    {
        LogCapture inner;
        Log::Info("two");
        EXPECT_THAT(inner.Texts(LogLevel::Info), ElementsAre("two"));
    }
    // The inner capture is gone by now; its end must not detach the outer one, which still has to
    // record this line.
    Log::Info("three");

    EXPECT_THAT(outer.Texts(LogLevel::Info), ElementsAre("one", "two", "three"));
}

struct CountingSink {
    int calls = 0;
    LogLevel last_level = LogLevel::Info;
    std::string last_text;

    // Sinks are plain function pointers, so the object to update comes back through the user
    // pointer given to AddSink.
    static void Record(void* user, LogLevel level, std::string_view text) {
        auto* self = static_cast<CountingSink*>(user);
        ++self->calls;
        self->last_level = level;
        // Assigning to a std::string copies the characters, so the test can read them after the
        // callback has returned, whatever happens to the memory behind the view.
        self->last_text = text;
    }
};

TEST_F(LogTest, RemovedSinkIsNoLongerCalledAndOthersStay) {
    CountingSink removed;
    CountingSink kept;
    const LogSinkId removed_id = Log::AddSink(&CountingSink::Record, &removed);
    const LogSinkId kept_id = Log::AddSink(&CountingSink::Record, &kept);
    Log::Error("both");
    Log::RemoveSink(removed_id);
    Log::RemoveSink(removed_id);  // twice is harmless
    Log::Warning("only kept");
    Log::RemoveSink(kept_id);

    EXPECT_EQ(removed.calls, 1);
    EXPECT_EQ(removed.last_text, "both");
    EXPECT_EQ(kept.calls, 2);
    EXPECT_EQ(kept.last_level, LogLevel::Warning);
    EXPECT_EQ(kept.last_text, "only kept");
}

// A sink that unregisters itself and a later sink while a message is being delivered.
struct SelfRemovingSink {
    LogSinkId own{};
    LogSinkId victim{};
    int calls = 0;

    static void Record(void* user, LogLevel, std::string_view) {
        auto* self = static_cast<SelfRemovingSink*>(user);
        ++self->calls;
        // Runs inside the delivery of the message that called it, so the list of sinks changes
        // while it is being walked.
        Log::RemoveSink(self->own);
        Log::RemoveSink(self->victim);
    }
};

TEST_F(LogTest, SinkMayRemoveSinksWhileAMessageIsDelivered) {
    SelfRemovingSink remover;
    CountingSink victim;
    // The remover is registered before its victim, so it has already removed the victim when the
    // victim's turn comes in the same message. Both ids are stored before the first message,
    // because Record reads them.
    remover.own = Log::AddSink(&SelfRemovingSink::Record, &remover);
    remover.victim = Log::AddSink(&CountingSink::Record, &victim);
    LogCapture capture;

    Log::Info("first");
    Log::Info("second");

    EXPECT_EQ(remover.calls, 1);
    // Zero calls, not one: a sink removed during a delivery is skipped for that very message,
    // while the capture registered after it still gets both.
    EXPECT_EQ(victim.calls, 0);
    EXPECT_THAT(capture.Texts(LogLevel::Info), ElementsAre("first", "second"));
}

// Logs again from within a delivery, which would feed itself without end ("x", "x!", "x!!", ...)
// if nested messages were passed on without a limit.
struct EchoingSink {
    static void Record(void*, LogLevel, std::string_view text) {
        Log::Info(std::string(text) + "!");
    }
};

TEST_F(LogTest, SinkThatLogsDoesNotRecurseForever) {
    Log::SetStderrEnabled(false);
    LogCapture capture;
    const LogSinkId echo = Log::AddSink(&EchoingSink::Record, nullptr);
    Log::Info("x");
    Log::RemoveSink(echo);

    // Nested messages are delivered up to some depth and then cut off; the bounds leave the exact
    // depth open. This one is an ASSERT because reading Lines()[1] below needs at least two lines.
    ASSERT_GT(capture.Count(LogLevel::Info), 1);
    EXPECT_LT(capture.Count(LogLevel::Info), 10);
    EXPECT_EQ(capture.Lines().front().text, "x");
    EXPECT_EQ(capture.Lines()[1].text, "x!");
}

TEST_F(LogTest, StderrGetsOneLevelPrefixedLinePerMessage) {
    ::testing::internal::CaptureStderr();
    Log::Info("ready");
    Log::Warning("slow frame");
    Log::Error("two\nlines");
    const std::string printed = ::testing::internal::GetCapturedStderr();

    // A line break inside a message is followed by two spaces, so the second line of the error is
    // not mistaken for a message of its own.
    EXPECT_EQ(printed, "info: ready\nwarning: slow frame\nerror: two\n  lines\n");
}

TEST_F(LogTest, StderrLevelAndSilencingLeaveSinksUntouched) {
    LogCapture capture;
    ::testing::internal::CaptureStderr();
    // Level and switch act separately: the level drops the Info, the switch then drops even an
    // Error, and switching it back on lets the last Error through. The capture still holds all
    // four messages.
    Log::SetStderrLevel(LogLevel::Warning);
    Log::Info("hidden info");
    Log::Warning("shown warning");
    Log::SetStderrEnabled(false);
    Log::Error("hidden error");
    Log::SetStderrEnabled(true);
    Log::Error("shown error");
    const std::string printed = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(printed, "warning: shown warning\nerror: shown error\n");
    EXPECT_EQ(capture.Lines().size(), 4u);
}

TEST_F(LogTest, LoggingFromManyThreadsWhileSinksComeAndGoLosesNothing) {
    // Keeps thousands of "tick" lines off the console.
    Log::SetStderrEnabled(false);
    LogCapture capture;
    constexpr int kThreads = 4;
    constexpr int kMessages = 2000;
    std::atomic<bool> done{false};
    std::thread churn([&done] {
        while (!done) {
            // The sink lives for one pass of the loop only, so this also relies on RemoveSink not
            // returning while a writer is still inside Record.
            CountingSink sink;
            const LogSinkId id = Log::AddSink(&CountingSink::Record, &sink);
            Log::RemoveSink(id);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([] {
            for (int i = 0; i < kMessages; ++i) Log::Warning("tick");
        });
    }
    for (std::thread& writer : writers) writer.join();
    // Set only after the writers are joined, so sinks keep coming and going for as long as
    // messages are written. The churn thread must be joined before done, which it reads by
    // reference, goes out of scope.
    done = true;
    churn.join();

    // 4 threads with 2000 messages each make 8000; a single lost or doubled delivery changes the
    // count.
    EXPECT_EQ(capture.Count(LogLevel::Warning), kThreads * kMessages);
}

}  // namespace
}  // namespace engine
