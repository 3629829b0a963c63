#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>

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

// A wait of a whole number of frames resumes on exactly that frame, whatever the frame time:
// the sums of float frame times fall a hair short of the float wait (three frames of 0.1 s
// make 0.30000000447 s against a wait of 0.30000001192 s), and must still count as there.
// Real-time waits are checked with the time scale at 0, so only the real clock moves.
TEST(RoutineWaits, WaitsOfWholeFramesResumeOnExactlyThatFrame) {
    struct Case {
        float frameTime;
        int frames;  // the wait is this many frame times
    };
    const Case cases[] = {
        {0.1f, 3},   {0.1f, 1},      {0.1f, 7},       {0.1f, 10},       {0.05f, 6},
        {0.05f, 20}, {1.0f / 30, 3}, {1.0f / 30, 9},  {1.0f / 30, 30},  {0.02f, 15},
        {0.02f, 50}, {1.0f / 60, 6}, {1.0f / 60, 18}, {1.0f / 60, 120},
    };
    for (const bool real : {false, true}) {
        for (const Case& c : cases) {
            const float wait = c.frameTime * static_cast<float>(c.frames);
            SCOPED_TRACE(std::string(real ? "real" : "scaled") + " wait of " +
                         std::to_string(wait) + " s in frames of " + std::to_string(c.frameTime) +
                         " s");
            Engine e;
            auto* s = e.CreateObject("o")->AddComponent<Stepper>();
            e.Step(c.frameTime);
            if (real) Time::SetScale(0);
            s->StartRoutine(real ? s->RealWait(wait) : s->Waits(wait));
            const std::string resumed =
                (real ? "real@" : "resumed@") + std::to_string(1 + c.frames);
            e.RunFrames(c.frames - 1, c.frameTime);
            EXPECT_EQ(std::count(s->log.begin(), s->log.end(), resumed), 0) << "one frame early";
            e.Step(c.frameTime);
            EXPECT_EQ(s->log.empty() ? "nothing" : s->log.back(), resumed);
        }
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

// A routine is one handle on one coroutine: starting it again while it runs (from outside,
// or from inside its own step) is refused. The step already done is not repeated, the wait
// under way keeps its time, and it ends once.
TEST_F(Routines, StartingARunningRoutineAgainChangesNothing) {
    struct Again : Behaviour {
        std::vector<std::string> log;
        Routine self;
        Routine Run() {
            log.push_back("start@" + std::to_string(Time::FrameCount()));
            StartRoutine(self);  // inside its own first step
            co_await WaitSeconds{0.1f};
            log.push_back("resumed@" + std::to_string(Time::FrameCount()));
            StartRoutine(self);  // inside a later step
            co_await NextFrame{};
            log.push_back("end@" + std::to_string(Time::FrameCount()));
        }
    };
    auto* a = engine.CreateObject("a")->AddComponent<Again>();
    engine.Step(kFrame);  // frame 1: the wait of 0.1 s is up in frame 7
    a->self = a->Run();
    EXPECT_EQ(a->StartRoutine(a->self), a->self);
    EXPECT_EQ(a->RunningRoutineCount(), 1);
    for (int frame = 2; frame <= 8; ++frame) {
        if (frame == 4) {
            EXPECT_EQ(a->StartRoutine(a->self), a->self) << "while it waits";
        }
        engine.Step(kFrame);
        EXPECT_EQ(engine.Routines().RunningCount(), frame < 8 ? 1u : 0u) << "frame " << frame;
    }
    EXPECT_THAT(a->log, ElementsAre("start@1", "resumed@7", "end@8"));
    EXPECT_FALSE(a->self.IsRunning());
    EXPECT_EQ(a->RunningRoutineCount(), 0);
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

// Every behaviour's routines stop with its object, wherever the behaviour sits among the
// object's components, on a leaf or an object with children, and for the children too.
TEST(RoutineDeactivation, StopsTheRoutinesOfEveryBehaviourOfTheObjectAndBelow) {
    struct Case {
        int quietBefore;  // behaviours without routines attached before the one with them
        bool withChild;
    };
    for (Case c : {Case{0, false}, Case{2, false}, Case{0, true}, Case{1, true}}) {
        Engine e;
        SceneObject* o = e.CreateObject("o");
        for (int i = 0; i < c.quietBefore; ++i) o->AddComponent<Stepper>();
        auto* owner = o->AddComponent<Stepper>();
        Routine r = owner->StartRoutine(owner->Forever());
        Routine below;
        if (c.withChild) {
            auto* child = e.CreateObject("child", o)->AddComponent<Stepper>();
            below = child->StartRoutine(child->Forever());
        }
        o->SetActive(false);
        SCOPED_TRACE(testing::Message() << c.quietBefore << " before, child " << c.withChild);
        EXPECT_FALSE(r.IsRunning());
        EXPECT_EQ(owner->RunningRoutineCount(), 0);
        EXPECT_FALSE(below.IsRunning());
    }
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

// Routines of every kind of wait whose waits end in the same frame resume in start order, and
// a condition sees what earlier routines did in the same routine phase.
TEST_F(Routines, WaitsEndingInOneFrameResumeInStartOrder) {
    struct Mixed : Behaviour {
        std::vector<std::string> log;
        bool flag = false;
        Routine Timed(std::string name, float seconds) {
            co_await WaitSeconds{seconds};
            log.push_back(name + "@" + std::to_string(Time::FrameCount()));
        }
        Routine Frame(std::string name) {
            co_await NextFrame{};
            log.push_back(name + "@" + std::to_string(Time::FrameCount()));
        }
        Routine Until(std::string name) {
            co_await WaitUntil{[this] { return flag; }};
            log.push_back(name + "@" + std::to_string(Time::FrameCount()));
        }
        Routine Sets() {
            co_await NextFrame{};
            flag = true;
            log.push_back("sets@" + std::to_string(Time::FrameCount()));
        }
    };
    auto* m = engine.CreateObject("m")->AddComponent<Mixed>();
    engine.Step(kFrame);  // frame 1: everything below ends in frame 2
    m->StartRoutine(m->Until("until-before"));
    m->StartRoutine(m->Timed("timed", 1.0f / 60.0f));
    m->StartRoutine(m->Sets());
    m->StartRoutine(m->Frame("frame"));
    m->StartRoutine(m->Until("until-after"));
    m->StartRoutine(m->Timed("zero", 0));
    engine.RunFrames(2, kFrame);
    EXPECT_THAT(m->log, ElementsAre("timed@2", "sets@2", "frame@2", "until-after@2", "zero@2",
                                    "until-before@3"));
}

// A routine started in a frame before the routine phase (here from a per-frame step) has its
// first step at once and its first wait over no sooner than the next frame, whatever the wait.
TEST(RoutineWaits, RoutinesStartedInAFrameWaitForTheNextOne) {
    Trace trace;  // outlives the engine, which records into it as it goes
    Engine e;
    auto* r = e.CreateObject("r")->AddComponent<Recorder>(trace, "r");
    auto* s = e.CreateObject("s")->AddComponent<Stepper>();
    bool flag = true;
    r->recordSteps = false;
    r->onFrame = [&](Recorder&) {
        if (Time::FrameCount() != 2) return;
        s->StartRoutine(s->Frames(1));
        s->StartRoutine(s->Waits(0));
        s->StartRoutine(s->Until(flag));
    };
    e.RunFrames(4, kFrame);
    EXPECT_THAT(s->log, ElementsAre("start@2", "frame@3", "resumed@3", "until@3"));
}

TEST_F(Routines, AfterAConditionWaitTheNextWaitStandsOnItsOwn) {
    struct Flip : Behaviour {
        bool flag = true;
        std::vector<int64_t> frames;
        Routine Run() {
            co_await WaitUntil{[this] { return flag; }};
            frames.push_back(Time::FrameCount());
            flag = false;
            co_await NextFrame{};
            frames.push_back(Time::FrameCount());
            co_await WaitSeconds{0.05f};
            frames.push_back(Time::FrameCount());
        }
    };
    auto* f = engine.CreateObject("f")->AddComponent<Flip>();
    f->StartRoutine(f->Run());
    engine.RunFrames(6, kFrame);
    EXPECT_THAT(f->frames, ElementsAre(1, 2, 5));
}

// Many timed waits of assorted lengths, begun in assorted frames while the time scale changes:
// each resumes in the first later frame whose clock has reached its start clock plus its length.
TEST(RoutineWaits, AssortedTimedWaitsEachResumeOnTime) {
    struct Timed : Behaviour {
        std::vector<std::pair<double, int64_t>>* resumed = nullptr;  // start clock, frame
        Routine Wait(float seconds, size_t index) {
            const double start = Time::Now();
            co_await WaitSeconds{seconds};
            resumed[index].push_back({start, Time::FrameCount()});
        }
    };
    Engine e;
    auto* t = e.CreateObject("t")->AddComponent<Timed>();
    std::vector<std::vector<std::pair<double, int64_t>>> resumed(400);
    t->resumed = resumed.data();
    std::vector<float> seconds(resumed.size());
    std::vector<double> clockAt{0};  // the scaled clock of each frame
    std::mt19937 random(7);
    std::uniform_real_distribution<float> length(0.0f, 3.0f);
    std::vector<Routine> routines;
    size_t next = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        if (frame % 50 == 0) Time::SetScale(frame % 100 == 0 ? 1.0f : 0.25f);
        e.Step(kFrame);
        clockAt.push_back(Time::Now());
        for (int k = 0; k < 2 && next < resumed.size(); ++k, ++next) {
            seconds[next] = next % 7 == 0 ? 0.5f : length(random);  // some exactly equal
            routines.push_back(t->StartRoutine(t->Wait(seconds[next], next)));
        }
        if (frame % 5 == 0 && next >= 3) t->StopRoutine(routines[next - 3]);
    }
    for (int frame = 0; frame < 800; ++frame) {
        e.Step(kFrame);
        clockAt.push_back(Time::Now());
    }
    int checked = 0;
    for (size_t i = 0; i < resumed.size(); ++i) {
        if (resumed[i].empty()) continue;  // stopped before its time
        ASSERT_EQ(resumed[i].size(), 1u);
        const auto [start, frame] = resumed[i][0];
        const auto startFrame = std::find(clockAt.begin(), clockAt.end(), start) - clockAt.begin();
        int64_t expected = startFrame + 1;
        while (clockAt[expected] < start + seconds[i] - kTimeEpsilon) ++expected;
        EXPECT_EQ(frame, expected) << "wait " << i << " of " << seconds[i] << " s";
        ++checked;
    }
    EXPECT_GT(checked, 300);
    EXPECT_EQ(e.Routines().RunningCount(), 0u);
}

// Stopping routines, from outside or from another routine, leaves the others' waits and order
// intact, and a slot reused by a new routine does not inherit the stopped one's timer.
TEST_F(Routines, StoppedRoutinesLeaveTheOthersUndisturbed) {
    engine.Step(kFrame);
    std::vector<Routine> routines;
    for (int i = 0; i < 12; ++i) {
        routines.push_back(
            stepper->StartRoutine(i % 2 ? stepper->Waits(0.1f) : stepper->Frames(100)));
    }
    for (int i = 0; i < 12; i += 3) stepper->StopRoutine(routines[i]);
    // Made in a freed slot: it must not wake at the stopped routine's time (frame 7).
    Routine later = stepper->StartRoutine(stepper->Waits(0.2f));
    engine.RunFrames(5, kFrame);
    stepper->log.clear();
    engine.Step(kFrame);  // frame 7: the waits of 0.1 s are up; all resume in start order
    EXPECT_THAT(stepper->log, ElementsAre("resumed@7", "frame@7", "frame@7", "resumed@7",
                                          "resumed@7", "frame@7", "frame@7", "resumed@7"));
    EXPECT_EQ(engine.Routines().RunningCount(), 5u);  // four frame loops and `later`
    stepper->log.clear();
    engine.RunFrames(6, kFrame);
    EXPECT_EQ(std::count(stepper->log.begin(), stepper->log.end(), "resumed@13"), 1);
    EXPECT_FALSE(later.IsRunning());
}

TEST_F(Routines, ARoutineStoppedByAnEarlierOneInTheSamePhaseDoesNotResume) {
    struct Pair : Behaviour {
        Routine victim;
        int victimSteps = 0;
        Routine Stopper() {
            co_await WaitSeconds{0.05f};
            StopRoutine(victim);
        }
        Routine Victim() {
            co_await WaitSeconds{0.05f};
            ++victimSteps;
        }
    };
    auto* p = engine.CreateObject("p")->AddComponent<Pair>();
    p->StartRoutine(p->Stopper());
    p->victim = p->StartRoutine(p->Victim());
    engine.RunFrames(10, kFrame);
    EXPECT_EQ(p->victimSteps, 0);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// Conditions of any size and kind: small ones are kept by the scheduler, larger ones (or ones
// that do not copy as bytes) are asked where they lie, and one that owns something lives as
// long as its awaiter.
TEST_F(Routines, ConditionsOfEveryShape) {
    struct Shapes : Behaviour {
        std::vector<std::string> log;
        int counter = 0;
        Routine Small() {
            co_await WaitUntil{[this] { return counter >= 2; }};
            log.push_back("small@" + std::to_string(Time::FrameCount()));
        }
        Routine Large() {
            const int a = 1, b = 1, c = 1;
            co_await WaitUntil{[this, a, b, c] { return counter >= a + b + c; }};
            log.push_back("large@" + std::to_string(Time::FrameCount()));
        }
        Routine Owning() {
            auto target = std::make_shared<int>(4);
            auto wait = WaitUntil{[this, target] { return counter >= *target; }};  // see WaitUntil
            co_await wait;
            log.push_back("owning@" + std::to_string(Time::FrameCount()) +
                          " uses=" + std::to_string(target.use_count()));
        }
        Routine Counts() {
            for (;;) {
                ++counter;
                co_await NextFrame{};
            }
        }
    };
    auto* s = engine.CreateObject("s")->AddComponent<Shapes>();
    s->StartRoutine(s->Owning());
    s->StartRoutine(s->Large());
    s->StartRoutine(s->Small());
    s->StartRoutine(s->Counts());  // counter: 1 now, n + 1 after frame n's routine phase
    engine.RunFrames(5, kFrame);
    EXPECT_THAT(s->log, ElementsAre("small@2", "large@3", "owning@4 uses=2"));
}

TEST_F(Routines, AConditionOwningSomethingIsEndedWhenItsRoutineIsStopped) {
    struct Holder : Behaviour {
        Routine Waits(std::shared_ptr<int> shared) {
            auto wait = WaitUntil{[shared] { return *shared < 0; }};
            co_await wait;
        }
    };
    auto* h = engine.CreateObject("h")->AddComponent<Holder>();
    auto shared = std::make_shared<int>(1);
    Routine r = h->StartRoutine(h->Waits(shared));
    engine.RunFrames(2, kFrame);
    EXPECT_EQ(shared.use_count(), 3);  // here, the routine's argument and its condition
    h->StopRoutine(r);
    EXPECT_EQ(shared.use_count(), 1);
}

// Many routines waiting on time, with most stopped before their time (their timers are dropped
// along the way): the survivors resume on time.
TEST_F(Routines, ManyTimersWithMostStoppedBeforeTheirTime) {
    engine.Step(kFrame);
    for (int round = 0; round < 20; ++round) {
        std::vector<Routine> batch;
        for (int i = 0; i < 50; ++i) batch.push_back(stepper->StartRoutine(stepper->Waits(60)));
        for (int i = 1; i < 50; ++i) stepper->StopRoutine(batch[i]);
        engine.Step(kFrame);
    }
    EXPECT_EQ(engine.Routines().RunningCount(), 20u);
    stepper->log.clear();
    engine.RunFrames(3579, kFrame);  // the first batch began in frame 1: 60 s is frame 3601
    EXPECT_TRUE(stepper->log.empty());
    engine.Step(kFrame);
    EXPECT_THAT(stepper->log, ElementsAre("resumed@3601"));
    engine.RunFrames(19, kFrame);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace engine::test
