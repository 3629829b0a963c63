/*
 * Checks what Input makes of a pointer source and of window events: the down, held and up flags,
 * the screen size, drag events and focus. A HeadlessRunner feeds one scripted pointer sample to
 * each frame, so a script's length and the number of frames run have to match. Behaviours, a
 * system and drag listeners record what they receive, and the tests compare that frame by frame.
 */
#include "engine/input/input.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/headless_runner.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Flags = std::tuple<bool, bool, bool>;  // down, held, up

Flags FlagsOf(const Input& in) {
    return {in.PointerDown(), in.PointerHeld(), in.PointerUp()};
}

// Reads the pointer where game code does, in the per-frame moment.
class PointerRecorder : public Behaviour {
  public:
    std::vector<Flags> flags;
    std::vector<Vec2> positions;

  protected:
    void OnFrame() override {
        Input& in = Engine::Current().GetService<Input>();
        // Flags and position are taken in the same frame, so entry i of both lists describes the
        // same sample.
        flags.push_back(FlagsOf(in));
        positions.push_back(in.PointerPosition());
    }
};

TEST(InputPointer, DownHeldAndUpComeFromComparingConsecutiveFrames) {
    HeadlessRunner run;
    auto* rec = CreateObject("Recorder")->AddComponent<PointerRecorder>();
    // Uses up a frame with an empty script, so that the entries kept below line up with the seven
    // scripted samples.
    run.RunFrames(1);  // the recorder's first frame
    rec->flags.clear();
    rec->positions.clear();

    ScriptedPointer& p = run.Pointer();
    p.Press({10, 20});
    p.Hold(1);
    p.MoveTo({15, 25});
    p.Release();
    p.Hold(1);
    // Press and release on consecutive frames is the shortest click: the first frame shows down
    // and held together, the next shows only up.
    p.Press({40, 50});
    p.Release();
    run.RunFrames(7);

    EXPECT_THAT(rec->flags, ElementsAre(Flags{true, true, false}, Flags{false, true, false},
                                        Flags{false, true, false}, Flags{false, false, true},
                                        Flags{false, false, false}, Flags{true, true, false},
                                        Flags{false, false, true}));
    // Bottom-left pixels pass through unchanged, and a released pointer stays where it left.
    EXPECT_THAT(rec->positions, ElementsAre(Vec2(10, 20), Vec2(10, 20), Vec2(15, 25), Vec2(15, 25),
                                            Vec2(15, 25), Vec2(40, 50), Vec2(40, 50)));
}

TEST(InputPointer, ATopLeftPlatformPositionIsFlippedToTheBottomLeftOrigin) {
    HeadlessRunner run({.screenWidth = 1080, .screenHeight = 1920});
    ManualPointer mouse;
    run.GetInput().SetSource(&mouse);
    // The source has to supply bottom-left coordinates, so the caller converts first: 1920 - 20 =
    // 1900.
    mouse.Set(true, TopLeftToBottomLeft({100, 20}, run.GetInput().ScreenHeight()));
    run.RunFrames(1);
    EXPECT_EQ(run.GetInput().PointerPosition(), Vec2(100, 1900));
    // The mouse was declared after the runner and is destroyed before it, so it must be detached
    // here or the Input would keep a pointer to a dead object.
    run.GetInput().SetSource(nullptr);
}

// A system that the engine runs before Input and that reads the pointer first.
class EarlyReader : public System {
  public:
    explicit EarlyReader(Engine&) {}
    std::vector<Flags> seen;
    void OnPhase(Phase phase) override {
        // The engine calls OnPhase for other phases too. Without this test the flags would be
        // recorded more than once a frame.
        if (phase != Phase::Input) return;
        Input& in = Engine::Current().GetService<Input>();
        // The Input's own turn in this phase comes later, so without the explicit poll the flags
        // would still be those of the frame before.
        in.Poll();
        seen.push_back(FlagsOf(in));
    }
};

TEST(InputPointer, PollingTwiceInOneFrameTakesOneSample) {
    Engine engine;
    // Systems run in the order in which they are first requested, so this line must stay ahead of
    // the runner.
    auto& early = engine.GetService<EarlyReader>();
    HeadlessRunner run(engine);  // Input is made now, so it runs after EarlyReader
    run.Pointer().Press({1, 1});
    run.Pointer().Release();
    run.RunFrames(2);
    // Two frames used exactly two samples. Had the Input sampled again in frame 1, it would have
    // swallowed the release, and the early reader would have seen no up flag in frame 2.
    EXPECT_EQ(run.Pointer().Pending(), 0);
    EXPECT_THAT(early.seen, ElementsAre(Flags{true, true, false}, Flags{false, false, true}));
}

TEST(InputScreen, SizesThatAreNotPositiveAndFiniteAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers zero, a negative value, NaN and infinity, in either dimension. NaN needs care because
    // any ordered comparison with it is false, so a plain "<= 0" check lets it through.
    const std::vector<std::pair<float, float>> bad{{0, 100}, {-1, 100}, {100, nan}, {inf, 100}};
    for (auto [w, h] : bad) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Engine engine;
        Input& in = engine.GetService<Input>();
        // A size other than the default, so the check below can tell keeping the last good size
        // from falling back to the default.
        in.SetScreenSize(720, 1280);
        LogCapture log;
        in.SetScreenSize(w, h);
        EXPECT_EQ(in.ScreenSize(), Vec2(720, 1280));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
    // This engine was never given a size, so the one it keeps, and names in the warning, is the
    // default.
    Engine engine;
    LogCapture log;
    engine.GetService<Input>().SetScreenSize(100, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "input: screen size 100 x 0 refused (width and height must be above "
                             "0); keeping 1080 x 1920"));
}

// ---- drags ----------------------------------------------------------------------------------

class InputDrag : public ::testing::Test {
  protected:
    InputDrag() {
        owner_ = CreateObject("Owner");
        run_.GetInput().AddDragListener(
            owner_, [this](float dx) { drags_.emplace_back(Time::FrameCount(), dx); });
    }

    HeadlessRunner run_{{.screenWidth = 1000, .screenHeight = 2000}};
    SceneObject* owner_ = nullptr;
    std::vector<std::pair<int64_t, float>> drags_;
};

TEST_F(InputDrag, EachMovingHeldFrameSendsOneEventOfItsShareOfTheScreenWidth) {
    ScriptedPointer& p = run_.Pointer();
    p.MoveTo({900, 500});          // 1: released moves do not drag
    p.Press({100, 500});           // 2: the down frame does not, whatever the jump
    p.DragTo({400, 500}, 3);       // 3-5: +300 px in three steps
    p.Hold(2);                     // 6-7: held still
    p.MoveTo({400, 900});          // 8: vertical only
    p.MoveTo({150, 900});          // 9: -250 px
    p.Queue({false, {300, 900}});  // 10: the up frame does not, even moving
    p.MoveTo({700, 900});          // 11
    run_.RunFrames(11);

    // Asserted rather than expected, because the loop below indexes the expected values by the
    // number of events received.
    ASSERT_EQ(drags_.size(), 4u);
    const std::vector<int64_t> frames{3, 4, 5, 9};
    // Sizes are fractions of the 1000-pixel width: 300 px in three steps gives 0.1 each, and 250
    // px to the left gives -0.25.
    const std::vector<float> sizes{0.1f, 0.1f, 0.1f, -0.25f};
    for (size_t i = 0; i < drags_.size(); ++i) {
        EXPECT_EQ(drags_[i].first, frames[i]) << i;
        EXPECT_NEAR(drags_[i].second, sizes[i], 1e-6) << i;
    }
}

TEST_F(InputDrag, ListenersGoWithTheirOwnerOrWhenRemoved) {
    Input& in = run_.GetInput();
    SceneObject* other = CreateObject("Other");
    int otherCalls = 0, ownerless = 0;
    in.AddDragListener(other, [&](float) { ++otherCalls; });
    in.AddDragListener(nullptr, [&](float) { ++ownerless; });
    ScriptedPointer& p = run_.Pointer();
    p.Press({0, 0});
    p.MoveTo({10, 0});
    run_.RunFrames(2);
    ASSERT_EQ(drags_.size(), 1u);
    EXPECT_EQ(in.DragListenerCount(), 3u);

    // The owner's listener stops counting at once, although the object itself goes only at the end
    // of a frame.
    Destroy(owner_);
    EXPECT_EQ(in.DragListenerCount(), 2u);  // at once, not only at the end of the frame
    p.MoveTo({20, 0});
    // The script holds one sample, so the second frame finds it empty. The pointer stays pressed
    // where it is, and a frame without movement sends no drag.
    run_.RunFrames(2);
    EXPECT_EQ(drags_.size(), 1u);
    EXPECT_EQ(otherCalls, 2);

    // Removes by owner, leaving the listener without an owner to receive the third move.
    in.RemoveDragListeners(other);
    p.MoveTo({30, 0});
    run_.RunFrames(1);
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(ownerless, 3);
    // A null owner selects the listeners that were added without one.
    in.RemoveDragListeners(nullptr);
    EXPECT_EQ(in.DragListenerCount(), 0u);
}

TEST_F(InputDrag, ListenersChangedDuringADragTakeEffectSafely) {
    Input& in = run_.GetInput();
    SceneObject* later = CreateObject("Later");
    SceneObject* victim = CreateObject("Victim");
    int laterCalls = 0, victimCalls = 0;
    bool changed = false;
    in.AddDragListener(later, [&](float) {
        // Limits the changes to the first drag, otherwise the second would add sixteen more
        // listeners.
        if (changed) return;
        changed = true;
        // The victim was added after this listener, so it is removed in the middle of the round
        // before its turn comes and must never be called.
        in.RemoveDragListeners(victim);
        // Adding this many at once would be likely to move a vector's storage while it is being
        // walked. The new listeners first run with the next drag.
        for (int i = 0; i < 16; ++i) in.AddDragListener(later, [&](float) { ++laterCalls; });
    });
    in.AddDragListener(victim, [&](float) { ++victimCalls; });

    ScriptedPointer& p = run_.Pointer();
    p.Press({0, 0});
    p.MoveTo({10, 0});
    p.MoveTo({20, 0});
    // The first frame is the press and the second the first drag, which makes the changes but
    // calls neither the victim nor the new listeners.
    run_.RunFrames(2);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(laterCalls, 0);
    run_.RunFrames(1);
    // Each of the sixteen ran once on the second drag, and the fixture's own listener heard both
    // drags.
    EXPECT_EQ(laterCalls, 16);
    EXPECT_EQ(drags_.size(), 2u);
}

// ---- focus ----------------------------------------------------------------------------------

class FocusRecorder : public Behaviour {
  public:
    std::vector<bool> events;

  protected:
    void OnFocus(bool focused) override { events.push_back(focused); }
};

TEST(InputFocus, EachRealChangeReachesActiveBehavioursOnce) {
    Engine engine;
    auto* rec = CreateObject("Rec")->AddComponent<FocusRecorder>();
    auto* asleep = CreateObject("Asleep")->AddComponent<FocusRecorder>();
    asleep->Object().SetActive(false);
    Input& in = engine.GetService<Input>();
    // Input starts out focused, so this is no change and sends nothing.
    in.SetFocus(true);
    in.SetFocus(false);
    // A repeated loss is not sent again. The recorder therefore sees four calls as two events.
    in.SetFocus(false);
    EXPECT_FALSE(in.HasFocus());
    in.SetFocus(true);
    EXPECT_THAT(rec->events, ElementsAre(false, true));
    // An inactive object is passed over, and the events it missed are not kept for it.
    EXPECT_TRUE(asleep->events.empty());
}

}  // namespace
}  // namespace engine
