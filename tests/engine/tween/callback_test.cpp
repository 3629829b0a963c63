// Callbacks, killing, and what a handle does once its tween is gone.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

using TweenCallbacks = TweenTest;

// The delay uses up exactly the first frame, so play starts with an update at 0. The 0.05 s that
// follow take three more frames, giving steps of a third. Frames beyond the end must add no
// events.
TEST_F(TweenCallbacks, RunInOrderAroundTheWrittenValues) {
    float value = 0;
    std::vector<std::string> events;
    auto note = [&](const char* what) { events.push_back(what + std::to_string(value)); };
    Tween tween = Tweens::To(value, 1, 0.05f)
                      .SetEase(Ease::Linear)
                      .SetDelay(1.0f / 60)
                      .OnPlay([&] { note("play "); })
                      .OnUpdate([&] { note("update "); })
                      .OnComplete([&] {
                          note("complete ");
                          // The callback reads the handle through a reference, which is assigned
                          // before the first frame runs. The tween must already report itself
                          // complete while its completion callback is running.
                          events.push_back(tween.IsComplete() ? "complete" : "not complete");
                      });
    Frames(10);
    const std::vector<std::string> expected = {
        "play 0.000000",   "update 0.000000",   "update 0.333333", "update 0.666667",
        "update 1.000000", "complete 1.000000", "complete"};
    EXPECT_EQ(events, expected);
}

TEST_F(TweenCallbacks, ACallbackMayKillItsOwnTween) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completing" : "stopping");
        float value = 0;
        int updates = 0;
        int completions = 0;
        std::string seen;
        // On the heap: reading it after its callback had been destroyed would be caught.
        const std::string label(100, 'x');
        Tween tween = Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear);
        tween
            .OnUpdate([&, label] {
                // Six updates make up the play, so the second one stands at 1/3. A plain kill
                // leaves the value there; a completing kill writes 1 and raises OnComplete once,
                // without a further OnUpdate, so updates stays at 2 in both rounds.
                if (++updates == 2) {
                    tween.Kill(complete);
                    seen = label;  // the running callback outlives the kill
                }
            })
            .OnComplete([&] { ++completions; });
        Frames(10);
        EXPECT_EQ(updates, 2);
        EXPECT_EQ(seen, label);
        EXPECT_EQ(completions, complete ? 1 : 0);
        EXPECT_NEAR(value, complete ? 1.0f : 1.0f / 3, 1e-5f);
        EXPECT_EQ(tween.IsComplete(), complete);
    }
}

TEST_F(TweenCallbacks, ACallbackMayKillTweensBeforeAndAfterItsOwn) {
    float before = 0;
    float after = 0;
    float own = 0;
    Tween earlier = Tweens::To(before, 1, 0.1f).SetEase(Ease::Linear);
    Tween killer = Tweens::To(own, 1, 0.1f);
    Tween later = Tweens::To(after, 1, 0.1f).SetEase(Ease::Linear);
    int calls = 0;
    killer.OnUpdate([&] {
        // Tweens advance in the order they were made. In the second update the earlier one has
        // already moved to 2/6, while the later one still stands at 1/6 and loses its turn.
        if (++calls != 2) return;  // by then all three are well into their play
        earlier.Kill();
        later.Kill();
    });
    Frames(3);
    EXPECT_NEAR(before, 2.0f / 6, 1e-6f) << "it had advanced before it was killed";
    EXPECT_NEAR(after, 1.0f / 6, 1e-6f) << "killed before its turn in the second update";
    EXPECT_FALSE(earlier.IsActive());
    EXPECT_FALSE(later.IsActive());
    EXPECT_TRUE(killer.IsActive());
}

TEST_F(TweenCallbacks, CompletionMayStartTheNextTweenWhichWaitsForTheNextFrame) {
    float value = 0;
    std::vector<int64_t> completedIn;
    // A std::function is needed so that the lambda can call itself by name. The completion
    // callback copies left, because that parameter is gone once chain returns, long before the
    // tween ends.
    std::function<void(int)> chain = [&](int left) {
        Tweens::To(value, value + 1, 0.05f).OnComplete([&, left] {
            completedIn.push_back(engine.clock().frame);
            if (left > 1) chain(left - 1);
        });
    };
    chain(3);
    Frames(12);
    // Each tween needs three frames of its own. If a new one were also advanced in the frame that
    // made it, the list would read 3, 5, 7.
    EXPECT_EQ(completedIn, (std::vector<int64_t>{3, 6, 9}));
    EXPECT_EQ(value, 3.0f);
}

TEST_F(TweenCallbacks, ACallbackMayCreateManyTweensWhileThePassRuns) {
    std::vector<float> spawned(500, 0.0f);
    std::vector<float> later(300, 0.0f);
    std::vector<Tween> made;
    float own = 0;
    int updates = 0;
    Tweens::To(own, 1, 0.2f).OnUpdate([&] {
        // Enough to grow the pool, and so move every running tween, in the middle of the pass
        // with a few hundred more still to be advanced after this one.
        if (++updates != 2) return;
        for (float& v : spawned) made.push_back(Tweens::To(v, 2, 0.1f).OnUpdate([] {}));
    });
    for (float& v : later) Tweens::To(v, 1, 0.2f).SetEase(Ease::Linear);
    Frames(2);
    // Two of twelve updates: moving the pool must neither skip a running tween nor advance it
    // twice.
    for (const float v : later) EXPECT_NEAR(v, 2.0f / 12, 1e-5f);
    for (const float v : spawned) EXPECT_EQ(v, 0.0f) << "made in this frame";
    // Ten frames bring the 0.2 s tweens to their twelfth and last update, and are more than the
    // six that the spawned ones need.
    Frames(10);
    for (const Tween& t : made) EXPECT_TRUE(t.IsComplete());
    for (const float v : spawned) EXPECT_EQ(v, 2.0f);
    for (const float v : later) EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(own, 1.0f);
}

TEST_F(TweenCallbacks, CallbacksMayRaiseSignalsThatKillTweens) {
    float value = 0;
    Signal halfway;
    Tween tween = Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear);
    halfway.Add([&] { tween.Kill(); });
    tween.OnUpdate([&] {
        // The value reaches one half in the third of six updates. The kill then arrives through
        // the signal while this callback is still running, and later frames must leave the value
        // alone.
        if (value >= 0.5f) halfway.Raise();
    });
    Frames(10);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenCallbacks, AnUpdateCallbackMayReplaceItself) {
    float value = 0;
    std::vector<std::string> calls;
    // On the heap: reading it after its callback had been destroyed would be caught.
    const std::string label(100, 'x');
    Tween tween = Tweens::To(value, 1, 0.1f);
    tween.OnUpdate([&, label] {
        calls.push_back(label.substr(0, 3));
        // The new lambda refers to the test's own vector and to nothing stored in the callback it
        // replaces. It takes over from the next update: the first of the three frames logs the
        // label twice, the other two log "new".
        tween.OnUpdate([&] { calls.push_back("new"); });
        calls.push_back(label.substr(0, 3));  // its captures are still alive
    });
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"xxx", "xxx", "new", "new"}));
}

// The tween runs for framesFirst updates before it is killed with completion; endValue is what
// must then be written.
struct KillCase {
    std::string name;
    float delay;
    int loops;
    LoopType type;
    int framesFirst;
    float endValue;
};

TEST_F(TweenCallbacks, KillWithCompletionJumpsToTheEnd) {
    // A finite tween jumps to the end of its last play: three incremental plays give 3, four yoyo
    // legs lead back to 0. An endless one has no last play, so the current one is finished: update
    // 8 is two updates into the second play, whose end is 0 for yoyo and 2 for incremental.
    const std::vector<KillCase> cases = {
        {"playing", 0, 1, LoopType::Restart, 2, 1},
        {"waiting for its delay", 1, 1, LoopType::Restart, 2, 1},
        {"incremental", 0, 3, LoopType::Incremental, 8, 3},
        {"yoyo with an even count", 0, 4, LoopType::Yoyo, 2, 0},
        {"endless yoyo on a return leg", 0, -1, LoopType::Yoyo, 8, 0},
        {"endless incremental", 0, -1, LoopType::Incremental, 8, 2},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        float value = 0;
        int plays = 0;
        int completions = 0;
        Tween tween = Tweens::To(value, 1, 0.1f)
                          .SetDelay(c.delay)
                          .SetLoops(c.loops, c.type)
                          .OnPlay([&] { ++plays; })
                          .OnComplete([&] { ++completions; });
        Frames(c.framesFirst);
        tween.Kill(true);
        EXPECT_EQ(value, c.endValue);
        // This holds for the tween killed during its delay too: completing raises OnPlay as well
        // as OnComplete, so callers see a matching pair.
        EXPECT_EQ(plays, 1);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(tween.IsComplete());
        // A second completing kill and further frames must neither raise OnComplete again nor
        // touch the value.
        tween.Kill(true);
        Frames(20);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(value, c.endValue);
    }
}

TEST_F(TweenCallbacks, KillStopsWhereItStands) {
    float value = 0;
    int completions = 0;
    Tween tween =
        Tweens::To(value, 1, 0.1f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    Frames(3);
    tween.Kill();
    Frames(10);
    // Three of six linear updates. Seven more frames pass before this check, so a tween that kept
    // running would have reached 1.
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(tween.IsComplete());
}

TEST_F(TweenCallbacks, AGoneTweensHandleIsInertEvenWhenItsRecordIsReused) {
    // A handle that never had a tween accepts the same calls, and its setters can still be
    // chained.
    Tween empty;
    empty.Kill(true);
    EXPECT_FALSE(empty.SetEase(Ease::Linear).IsActive());

    float value = 0;
    Tween gone = Tweens::To(value, 1, 0.1f);
    gone.Kill();
    gone.Kill(true);
    EXPECT_EQ(value, 0.0f) << "killing a killed tween does nothing";

    // Every record of the pool is taken again, so one of these reuses the killed one's.
    std::vector<float> values(Service().PoolSize(), 0.0f);
    std::vector<Tween> fresh;
    for (float& v : values) fresh.push_back(Tweens::To(v, 1, 0.1f).SetEase(Ease::Linear));
    // If the old handle still reached the record, its new owner would get a bouncing ease, a delay
    // of 5 s and a failing callback. The kill would also complete it at once.
    gone.SetEase(Ease::InBounce).SetLoops(-1).SetDelay(5).OnComplete([] { FAIL(); });
    gone.Kill(true);
    EXPECT_FALSE(gone.IsActive());
    EXPECT_FALSE(gone.IsPlaying());
    EXPECT_EQ(gone.Duration(), 0.0f);
    EXPECT_EQ(gone.Elapsed(), 0.0f);
    // Three linear updates bring each new tween to one half, so a changed ease, delay or end would
    // show in the values.
    Frames(3);
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_TRUE(fresh[i].IsActive());
        EXPECT_NEAR(values[i], 0.5f, 1e-5f);
    }
}

TEST(TweenHandles, AHandleFromAnEarlierEngineTouchesNothingInALaterOne) {
    Tween old;
    {
        Engine first;
        float value = 0;
        old = Tweens::To(value, 1, 0.1f);
    }
    // Both tweens are the first of their engine, so a handle that knew its tween by position alone
    // could mistake the new one for its own.
    Engine second;
    float value = 0;
    Tween fresh = Tweens::To(value, 1, 0.1f);
    old.Kill();
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
}

}  // namespace
}  // namespace engine::testing
