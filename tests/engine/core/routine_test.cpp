#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "tests/engine/core/recorder.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;

// A behaviour whose routines note the frame in which each step runs.
class Stepper : public Behaviour {
  public:
    std::vector<std::string> log;

    Routine Waits(float seconds) {
        log.push_back("start@" + std::to_string(Time::FrameCount()));
        co_await WaitSeconds{seconds};
        log.push_back("resumed@" + std::to_string(Time::FrameCount()));
    }
    Routine RealWait(float seconds) {
        co_await WaitRealSeconds{seconds};
        log.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    Routine Frames(int count) {
        for (int i = 0; i < count; ++i) {
            co_await NextFrame{};
            log.push_back("frame@" + std::to_string(Time::FrameCount()));
        }
    }
    Routine Until(const bool& flag) {
        co_await WaitUntil{[&flag] { return flag; }};
        log.push_back("until@" + std::to_string(Time::FrameCount()));
    }
    Routine StopsItself() {
        log.push_back("before");
        StopRoutine(self);
        log.push_back("same step");
        co_await NextFrame{};
        log.push_back("never");
    }
    Routine Forever() {
        for (;;) co_await NextFrame{};
    }
    Routine self;
};

class Routines : public ::testing::Test {
  protected:
    Engine engine;
    Stepper* stepper = engine.CreateObject("o")->AddComponent<Stepper>();
};

TEST(RoutineWaits, FirstStepRunsAtOnceAndWaitsResumeOnTheFrameTheirTimeIsUp) {
    struct Case {
        float seconds;
        int resumeFrame;
    };
    // Started in frame 1 (clock 1/60): 0.1 s is up six frames later, exactly.
    for (Case c : {Case{0.0f, 2}, Case{0.1f, 7}, Case{0.05f, 4}, Case{0.3f, 19}}) {
        Engine e;
        auto* s = e.CreateObject("o")->AddComponent<Stepper>();
        e.Step(kFrame);
        s->StartRoutine(s->Waits(c.seconds));
        EXPECT_THAT(s->log, ElementsAre("start@1"));
        e.RunFrames(30, kFrame);
        EXPECT_THAT(s->log, ElementsAre("start@1", "resumed@" + std::to_string(c.resumeFrame)))
            << "wait of " << c.seconds;
    }
}

TEST_F(Routines, ScaledWaitsFollowTheTimeScaleAndRealWaitsDoNot) {
    engine.Step(kFrame);
    Time::SetScale(0);
    stepper->StartRoutine(stepper->Waits(0.05f));
    stepper->StartRoutine(stepper->RealWait(0.05f));
    engine.RunFrames(10, kFrame);
    EXPECT_THAT(stepper->log, ElementsAre("start@1", "real@4"));
    Time::SetScale(0.3f);
    engine.RunFrames(20, kFrame);  // 0.05 s of scaled time at 0.3 takes 10 frames
    EXPECT_THAT(stepper->log, ElementsAre("start@1", "real@4", "resumed@21"));
}

TEST_F(Routines, FrameAndConditionWaits) {
    bool flag = false;
    stepper->StartRoutine(stepper->Frames(2));
    stepper->StartRoutine(stepper->Until(flag));
    engine.RunFrames(3, kFrame);
    flag = true;
    engine.Step(kFrame);
    EXPECT_THAT(stepper->log, ElementsAre("frame@1", "frame@2", "until@4"));
}

TEST_F(Routines, UnstartedRoutineStartsLaterAndHandlesStaySafe) {
    Routine r = stepper->Waits(0);
    EXPECT_TRUE(r.IsPending());
    EXPECT_TRUE(stepper->log.empty());
    engine.Step(kFrame);
    stepper->StartRoutine(r);
    EXPECT_TRUE(r.IsRunning());
    engine.Step(kFrame);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_FALSE(r.IsPending());
    stepper->StopRoutine(r);  // ended: nothing happens
    stepper->StartRoutine(r);
    EXPECT_THAT(stepper->log, ElementsAre("start@1", "resumed@2"));
}

TEST_F(Routines, StoppingTheCurrentRoutineFromInsideLetsTheStepFinish) {
    stepper->self = stepper->StopsItself();
    stepper->StartRoutine(stepper->self);
    engine.RunFrames(2, kFrame);
    EXPECT_THAT(stepper->log, ElementsAre("before", "same step"));
    EXPECT_FALSE(stepper->self.IsRunning());
}

TEST_F(Routines, DeactivationStopsRoutinesButDisablingTheBehaviourDoesNot) {
    Routine r = stepper->StartRoutine(stepper->Frames(100));
    stepper->SetEnabled(false);
    engine.RunFrames(2, kFrame);
    EXPECT_TRUE(r.IsRunning());
    EXPECT_EQ(stepper->log.size(), 2u);
    stepper->Object().SetActive(false);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(stepper->RunningRoutineCount(), 0);
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
    LogCapture capture;
    stepper->Object().SetActive(false);
    Routine r = stepper->StartRoutine(stepper->Frames(1));
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
}

TEST_F(Routines, DestroyingTheOwnerDropsItsRoutinesStartedOrNot) {
    Routine running = stepper->StartRoutine(stepper->Forever());
    Routine unstarted = stepper->Forever();
    engine.Destroy(&stepper->Object());
    EXPECT_FALSE(running.IsRunning());
    engine.Step(kFrame);
    EXPECT_FALSE(unstarted.IsPending());
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(Routines, StopAllAndWaitForAnotherRoutine) {
    struct Chain : Behaviour {
        std::vector<int> done;
        Routine Inner() {
            co_await WaitSeconds{0.05f};
            done.push_back(1);
        }
        Routine Outer() {
            co_await WaitForRoutine{StartRoutine(Inner())};
            done.push_back(2);
        }
    };
    auto* chain = engine.CreateObject("c")->AddComponent<Chain>();
    chain->StartRoutine(chain->Outer());
    engine.RunFrames(10, kFrame);
    EXPECT_THAT(chain->done, ElementsAre(1, 2));

    chain->StartRoutine(chain->Outer());
    chain->StopAllRoutines();
    engine.RunFrames(10, kFrame);
    EXPECT_THAT(chain->done, ElementsAre(1, 2));
}

TEST_F(Routines, HostRoutinesSurviveSceneSwitchesAndRunOnRealTime) {
    int calls = 0;
    engine.AddScene("empty", [](Scene&) { return true; });
    engine.CallAfterRealSeconds(0.1, [&] { ++calls; });
    Time::SetScale(0);
    engine.LoadScene(0);
    engine.RunFrames(5, kFrame);
    EXPECT_EQ(calls, 0);
    engine.Step(kFrame);
    EXPECT_EQ(calls, 1);
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
    struct Thrower : Behaviour {
        Routine Boom() {
            co_await NextFrame{};
            throw std::runtime_error("kaboom");
        }
    };
    LogCapture capture;
    auto* t = engine.CreateObject("t")->AddComponent<Thrower>();
    Routine r = t->StartRoutine(t->Boom());
    engine.RunFrames(2, kFrame);
    EXPECT_FALSE(r.IsRunning());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "routine stopped by an exception: kaboom"));
}

}  // namespace
}  // namespace engine::test
