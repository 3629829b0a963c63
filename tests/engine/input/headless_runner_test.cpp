/*
 * Checks that HeadlessRunner drives an engine reproducibly: scripted pointer input, focus changes,
 * frame timing, startup and shutdown. Small behaviours write down what game code sees in each
 * frame, and the tests compare those records with frame counts worked out from the script.
 * CreateObject takes no engine argument and works on the current one, so a runner or an engine has
 * to exist before the behaviours are added.
 */
#include "engine/input/headless_runner.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/statics.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Writes one line per frame and per application event, with everything game code could see.
class Tracer : public Behaviour {
  public:
    std::vector<std::string>* out = nullptr;
    int* quits = nullptr;

  protected:
    void OnFrame() override {
        Input& in = Engine::Current().GetService<Input>();
        std::ostringstream line;
        // Seventeen significant digits tell any two different doubles apart, so a difference in
        // the last bit between two runs shows up in the text.
        line.precision(17);
        line << "frame " << Time::FrameCount() << " t=" << Time::Now()
             << " real=" << Time::RealNow() << " dt=" << Time::Delta()
             << " ptr=" << in.PointerDown() << in.PointerHeld() << in.PointerUp() << " at "
             << in.PointerPosition().x << "," << in.PointerPosition().y
             << " focus=" << in.HasFocus();
        Write(line.str());
    }
    void OnFocus(bool focused) override {
        Write("focus " + std::to_string(focused) + " after frame " +
              std::to_string(Time::FrameCount()));
    }
    void OnQuit() override {
        // Counted separately from the text, so a test can check the number of quits without
        // collecting a trace.
        if (quits) ++*quits;
        Write("quit after frame " + std::to_string(Time::FrameCount()));
    }

  private:
    void Write(std::string text) {
        if (out) out->push_back(std::move(text));
    }
};

Tracer* AddTracer(std::vector<std::string>* out, int* quits = nullptr) {
    auto* t = CreateObject("Tracer")->AddComponent<Tracer>();
    t->out = out;
    t->quits = quits;
    return t;
}

std::vector<std::string> ScriptedRun() {
    // Declared before the runner and so destroyed after it, because the tracer and the drag
    // listener write to it until the runner is gone.
    std::vector<std::string> trace;
    HeadlessRunner run({.frameTime = 1.0f / 30.0f, .screenWidth = 720, .screenHeight = 1280});
    AddTracer(&trace);
    run.GetInput().AddDragListener(nullptr, [&](float dx) {
        std::ostringstream line;
        line.precision(17);
        line << "drag " << dx;
        trace.push_back(line.str());
    });
    ScriptedPointer& p = run.Pointer();
    // The script takes nine frames: one for the press, seven for the drag and one for the release.
    // The drag fills frames 2 to 8 and focus is away in frames 6 to 9, so drag events go on
    // arriving without focus.
    p.Press({100, 200});
    p.DragTo({400, 260}, 7);
    p.Release();
    run.RunFrames(5);
    run.LoseFocusFor(4);
    // Half a second at 30 frames a second is 15 frames, which with the 5 before makes 20.
    run.RunSeconds(0.5);
    run.Finish();
    return trace;
}

TEST(HeadlessRunner, TwoRunsOfOneScriptLeaveTheSameTrace) {
    const std::vector<std::string> first = ScriptedRun();
    const std::vector<std::string> second = ScriptedRun();
    EXPECT_EQ(first, second);
    // 20 frames, 7 drag steps, 2 focus changes and the quit.
    EXPECT_EQ(first.size(), 20u + 7u + 2u + 1u);
    EXPECT_EQ(first.back(), "quit after frame 20");
}

TEST(HeadlessRunner, AnEngineMadeElsewhereGetsADeterministicRealClock) {
    Engine engine;
    double wall = 1000;
    // Each reading jumps by 0.123 from a start of 1000. If the runner left this clock in place,
    // the real time below could not be exactly 3 x 0.25 = 0.75.
    engine.SetRealClock([&] { return wall += 0.123; });
    {
        // The inner scope ends the runner before the engine, so the Input can be examined
        // afterwards for a leftover pointer source.
        HeadlessRunner run(engine, {.frameTime = 0.25f});
        run.RunFrames(3);
        EXPECT_DOUBLE_EQ(engine.clock().realTime, 0.75);
    }
    // The runner's pointer is gone; the Input no longer points at it.
    EXPECT_EQ(dynamic_cast<ScriptedPointer*>(&engine.GetService<Input>().Source()), nullptr);
}

TEST(HeadlessRunner, TheQuitMomentIsDeliveredExactlyOnce) {
    for (bool callFinish : {false, true}) {
        SCOPED_TRACE(callFinish ? "Finish, twice, then the destructor" : "destructor only");
        // Lives outside the runner's scope because the quit may be delivered from the runner's
        // destructor.
        int quits = 0;
        {
            HeadlessRunner run;
            AddTracer(nullptr, &quits);
            run.RunFrames(2);
            if (callFinish) {
                run.Finish();
                run.Finish();
                EXPECT_EQ(quits, 1);
            }
        }
        // Checked after the destructor in both cases: it delivers the quit if Finish was not
        // called and adds none if it was.
        EXPECT_EQ(quits, 1);
    }
}

TEST(HeadlessRunner, RunUntilStopsOnTheFrameThePredicateHolds) {
    HeadlessRunner run;
    EXPECT_TRUE(run.RunUntil([] { return Time::FrameCount() >= 5; }, 10));
    EXPECT_EQ(run.FramesRun(), 5);

    // The predicate is tested before a frame is run, so one that already holds costs no frame and
    // the count stays at 5.
    EXPECT_TRUE(run.RunUntil([] { return true; }, 10));
    EXPECT_EQ(run.FramesRun(), 5);

    // The limit applies to this call alone: seven more frames run, giving 5 + 7 = 12, and false
    // reports that the predicate never held.
    EXPECT_FALSE(run.RunUntil([] { return false; }, 7));
    EXPECT_EQ(run.FramesRun(), 12);
}

TEST(HeadlessRunner, RunSecondsRunsTheWholeFramesThatCoverTheTime) {
    struct Case {
        float frameTime;
        double seconds;
        int frames;
    };
    // Partial frames round up: 0.35 s at 0.1 s a frame is 3.5, so 4 frames run, and 0.01 s at 60
    // frames a second still takes 1. Whole quotients must not gain an extra frame from rounding.
    for (Case c : {Case{1.0f / 60, 1.0, 60}, Case{1.0f / 60, 0.5, 30}, Case{1.0f / 60, 0.01, 1},
                   Case{1.0f / 60, 0, 0}, Case{0.1f, 0.35, 4}, Case{1.0f / 30, 2.0, 60}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.frameTime);
        HeadlessRunner run({.frameTime = c.frameTime});
        run.RunSeconds(c.seconds);
        EXPECT_EQ(run.FramesRun(), c.frames);
    }
}

class FocusLog : public Behaviour {
  public:
    // Holds what polling shows in each frame, while the list below holds the delivered events. The
    // tests need both to tie a change to its frame.
    std::vector<bool> focusPerFrame;
    std::vector<std::pair<bool, int64_t>> changes;  // value, frame count when delivered

  protected:
    void OnFrame() override {
        focusPerFrame.push_back(Engine::Current().GetService<Input>().HasFocus());
    }
    void OnFocus(bool focused) override { changes.emplace_back(focused, Time::FrameCount()); }
};

TEST(HeadlessRunner, FocusLostForNFramesMeansExactlyNFramesWithoutIt) {
    HeadlessRunner run;
    auto* log = CreateObject("Log")->AddComponent<FocusLog>();
    run.RunFrames(2);
    run.LoseFocusFor(3);
    run.RunFrames(5);
    EXPECT_THAT(log->focusPerFrame, ElementsAre(true, true, false, false, false, true, true));
    // The loss comes after frame 2 and the return after frame 5, so frames 3, 4 and 5 run without
    // focus.
    EXPECT_THAT(log->changes,
                ElementsAre(std::pair{false, int64_t{2}}, std::pair{true, int64_t{5}}));
}

TEST(HeadlessRunner, ScheduledFocusChangesArriveBeforeTheirFrameInOrder) {
    HeadlessRunner run;
    auto* log = CreateObject("Log")->AddComponent<FocusLog>();
    // Scheduled first but due last: changes are delivered by frame number, and the two for frame 3
    // keep the order in which they were scheduled. Each carries the count of the frame before its
    // own.
    run.ScheduleFocus(4, false);
    run.ScheduleFocus(3, false);
    run.ScheduleFocus(3, true);
    run.RunFrames(4);
    EXPECT_THAT(log->changes, ElementsAre(std::pair{false, int64_t{2}}, std::pair{true, int64_t{2}},
                                          std::pair{false, int64_t{3}}));

    LogCapture warnings;
    // Four frames have run, so a change for frame 1 is late. It is not dropped but delivered ahead
    // of frame 5, when the count still reads 4.
    run.ScheduleFocus(1, true);
    EXPECT_TRUE(warnings.Contains(LogLevel::Warning,
                                  "headless runner: focus change for frame 1, which has already "
                                  "run; delivering it before frame 5"));
    run.RunFrames(1);
    EXPECT_EQ(log->changes.back(), (std::pair{true, int64_t{4}}));
}

TEST(HeadlessRunner, BootRunsStartupHooksOnceThenLoadsTheFirstScene) {
    // Hooks are registered without an engine, so what earlier tests left behind is cleared first.
    ResetStartupHooks();
    int hookRuns = 0;
    AddStartupHook("headless-runner-test", [&] { ++hookRuns; });
    HeadlessRunner run;
    run.GetEngine().AddScene("Boot", [](Scene& scene) {
        Engine::Current().CreateObjectIn(scene, "Title");
        return true;
    });
    EXPECT_TRUE(run.Boot());
    EXPECT_EQ(hookRuns, 1);
    EXPECT_NE(run.GetEngine().FindObject("Title"), nullptr);
    // A second Boot succeeds again, but the hook count stays at 1.
    EXPECT_TRUE(run.Boot());
    EXPECT_EQ(hookRuns, 1);
    // The first hook refers to the local hookRuns, which ends with this test, so an empty hook is
    // registered under the same name.
    AddStartupHook("headless-runner-test", [] {});
}

}  // namespace
}  // namespace engine
