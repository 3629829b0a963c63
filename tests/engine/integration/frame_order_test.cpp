// One small scene driven headless through every kind of moment the game relies on, with the
// exact order asserted: creation, enabling, first frame, physics steps, per-frame steps, a
// routine with waits, a looping tween and a signal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/signal.hpp"
#include "engine/tween/tween.hpp"

namespace engine {
namespace {

using Trace = std::vector<std::string>;
constexpr float kFrame = 1.0f / 60.0f;

void Note(Trace& trace, const std::string& what) {
    trace.push_back(what + "@" + std::to_string(Time::FrameCount()));
}

struct Listener : Behaviour {
    Trace* trace = nullptr;
    void OnCreate() override { Note(*trace, "listener.create"); }
    void OnEnable() override { Note(*trace, "listener.enable"); }
    void OnFirstFrame() override { Note(*trace, "listener.first"); }
    void OnFrame() override {
        if (Time::FrameCount() <= 2) Note(*trace, "listener.frame");
    }
    void Heard() { Note(*trace, "listener.heard"); }
};

struct Runner : Behaviour {
    Trace* trace = nullptr;
    Signal finished;
    Listener* listener = nullptr;

    void OnCreate() override { Note(*trace, "runner.create"); }
    void OnEnable() override { Note(*trace, "runner.enable"); }
    void OnFirstFrame() override {
        Note(*trace, "runner.first");
        finished.Add(listener, &Listener::Heard);
        StartRoutine(Run());
    }
    void OnPhysicsStep() override {
        if (Time::FrameCount() <= 3) Note(*trace, "runner.step");
    }
    void OnFrame() override {
        if (Time::FrameCount() <= 2) Note(*trace, "runner.frame");
    }
    Routine Run() {
        Note(*trace, "routine.start");
        co_await WaitSeconds{0.1f};
        Note(*trace, "routine.waited");
        // Two plays of 0.05 s there and back: done 0.1 s later, before a wait of the same length.
        Tweens::LocalMoveX(Object(), 1.0f, 0.05f)
            .SetLoops(2, LoopType::Yoyo)
            .SetEase(Ease::Linear)
            .OnComplete([this] {
                Note(*trace, "tween.complete x=" + std::to_string(Object().LocalPosition().x));
                finished.Raise();
            });
        co_await WaitSeconds{0.1f};
        Note(*trace, "routine.end");
    }
};

TEST(FrameOrder, ASmallSceneRunsEveryMomentInItsDocumentedOrder) {
    Trace trace;
    Engine engine;
    engine.AddScene("small", [&](Scene& s) {
        auto* runner = engine.CreateObjectIn(s, "runner")->AddComponent<Runner>();
        auto* listener = engine.CreateObjectIn(s, "listener")->AddComponent<Listener>();
        runner->trace = listener->trace = &trace;
        runner->listener = listener;
        return true;
    });
    ASSERT_TRUE(engine.LoadScene(0));
    engine.RunFrames(20, kFrame);

    EXPECT_THAT(trace,
                ::testing::ElementsAre(
                    // at load: every creation, then every enabling
                    "runner.create@0", "listener.create@0", "runner.enable@0", "listener.enable@0",
                    // frame 1: first frames, no physics step yet (1/60 < 0.02 s)
                    "runner.first@1", "routine.start@1", "listener.first@1", "runner.frame@1",
                    "listener.frame@1",
                    // frame 2: a physics step before the per-frame steps
                    "runner.step@2", "runner.frame@2", "listener.frame@2", "runner.step@3",
                    // 0.1 s after frame 1 is frame 7
                    "routine.waited@7",
                    // the tween first moves in frame 8 and has played 0.1 s at frame 13,
                    // back where it started; the wait of equal length ends after it
                    "tween.complete x=0.000000@13", "listener.heard@13", "routine.end@13"));
}

}  // namespace
}  // namespace engine
