// Heap use of tweens, measured by a counting global operator new for this test program.

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include <vector>
#include "tools/alloc_counter/alloc_counter.hpp"

#include "engine/render/material.hpp"
#include "engine/tween/inline_function.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "tests/engine/tween/tween_fixture.hpp"

namespace engine::testing {
namespace {

// Counts the allocations since its own construction. The start value is read by the member
// initializer, so declare an instance after the setup and directly before the code to be measured.
class Allocations {
  public:
    long long Made() const {
        return static_cast<long long>(alloc_counter::AllocationCount()) - start_;
    }

  private:
    long long start_ = static_cast<long long>(alloc_counter::AllocationCount());
};

TEST(TweenInlineFunction, SmallCallablesStayInsideLargeOnesGoToTheHeap) {
    int calls = 0;
    std::array<int*, 5> smallCapture{};
    std::array<char, 100> largeCapture{};
    largeCapture[99] = 7;

    Allocations allocations;
    // The captured pointers are all null, so a call adds 1. A call of the large callable adds the
    // 7 stored in its last byte, which gives the 8 checked below and shows that both captures
    // survived their moves.
    TweenCallback small = [&calls, smallCapture] { calls += smallCapture[0] == nullptr; };
    TweenCallback moved = std::move(small);
    moved();
    EXPECT_TRUE(moved.IsInline());
    EXPECT_FALSE(small);
    EXPECT_EQ(allocations.Made(), 0);

    TweenCallback large = [&calls, largeCapture] { calls += largeCapture[99]; };
    EXPECT_FALSE(large.IsInline());
    EXPECT_EQ(allocations.Made(), 1);
    TweenCallback relocated = std::move(large);
    relocated();
    EXPECT_EQ(allocations.Made(), 1) << "moving a heap callable only moves its pointer";
    EXPECT_EQ(calls, 8);

    std::function<void()> empty;
    EXPECT_FALSE(TweenCallback(empty)) << "an empty std::function makes an empty callback";
    TweenCallback none;
    none();  // does nothing
}

// The kinds of tween a game makes most, each with callbacks of the usual size.
class TweenMix {
  public:
    explicit TweenMix(Engine& engine)
        : object_(*engine.CreateObject("mover")),
          image_(*object_.AddComponent<Image>()),
          group_(*object_.AddComponent<CanvasGroup>()) {
        // Done in the constructor, so whatever this entry allocates falls before a test starts to
        // measure.
        material_.colors["_EmissionColor"] = {0, 0, 0, 1};
    }

    // The index picks both the kind of tween (modulo 6) and the float it may use (modulo 64), so
    // many tweens share a float. Targets and callbacks refer to members of this object, which must
    // therefore stay in place while frames run.
    Tween Make(int index, float duration, int loops = 1) {
        int* counter = &callbacks_;
        float& value = values_[static_cast<size_t>(index) % values_.size()];
        Tween tween;
        switch (index % 6) {
            case 0:
                tween = Tweens::To(value, 1, duration).OnUpdate([counter] { ++*counter; });
                break;
            case 1:
                tween = Tweens::Move(object_, {1, 2, 3}, duration).SetEase(Ease::OutBack);
                break;
            case 2:
                // Capturing value by reference binds to the array element, not to the local
                // reference, so the callback stays valid after Make returns.
                tween = Tweens::Rotate(object_, {0, 90, 0}, duration).OnComplete([counter, &value] {
                    *counter += value > 0;
                });
                break;
            case 3:
                tween = Tweens::Color(material_, "_EmissionColor", {1, 1, 1, 1}, duration);
                break;
            case 4:
                tween = Tweens::Fade(image_, 0.5f, duration).SetDelay(0.01f).SetUpdate(true);
                break;
            default:
                tween = Tweens::Fill(image_, 0, duration).OnPlay([counter] { ++*counter; });
                break;
        }
        return tween.SetLoops(loops, LoopType::Yoyo);
    }

  private:
    SceneObject& object_;
    Image& image_;
    CanvasGroup& group_;
    Material material_{"glow"};
    std::array<float, 64> values_{};
    int callbacks_ = 0;
};

using TweenAllocations = TweenTest;

TEST_F(TweenAllocations, CreatingTweensInAWarmPoolAllocatesNothing) {
    TweenMix mix(engine);
    // Warms up with the same 1000 tweens that are measured later. The longest take 0.06 s with
    // their delay, so eight frames of 1/60 s end them all and the measured batch finds the pool
    // free.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) mix.Make(i, 0.05f);
        Frames(8);
    }
    ASSERT_EQ(Service().ActiveCount(), 0u);

    Allocations allocations;
    for (int i = 0; i < 1000; ++i) mix.Make(i, 0.05f);
    EXPECT_EQ(allocations.Made(), 0);
    // The returned handles were dropped at once, yet the tweens still run: a handle does not keep
    // its tween alive or end it.
    EXPECT_EQ(Service().ActiveCount(), 1000u);
}

TEST_F(TweenAllocations, AReservedPoolNeedsNoWarmingUp) {
    TweenMix mix(engine);
    Service().Reserve(2000);
    // Measuring starts after Reserve and spans the frames too, so playing, callbacks and
    // completion are covered as well as creation.
    Allocations allocations;
    for (int i = 0; i < 2000; ++i) mix.Make(i, 0.05f);
    Frames(8);
    EXPECT_EQ(allocations.Made(), 0);
    EXPECT_EQ(Service().ActiveCount(), 0u);
}

// Keeps tweens ending and being replaced every few frames.
struct Respawner {
    float value = 0;
    void Spawn() {
        // The end value is computed at each spawn, so each completed tween raises value by 1.
        Tweens::To(value, value + 1, 0.05f).OnComplete([this] { Spawn(); });
    }
};

TEST_F(TweenAllocations, FramesInSteadyStateAllocateNothing) {
    TweenMix mix(engine);
    // Sized once and not grown afterwards, because the tweens hold the address of each value and
    // their callbacks hold this.
    std::vector<Respawner> respawners(200);
    for (Respawner& r : respawners) r.Spawn();
    for (int i = 0; i < 600; ++i) {
        mix.Make(i, 0.2f, -1);
        Tweens::To([] { return 0.0f; }, [](float) {}, 1.0f, 0.3f).SetLoops(-1, LoopType::Yoyo);
    }
    Frames(30);  // the first completions and respawns have happened

    Allocations allocations;
    Frames(120);
    EXPECT_EQ(allocations.Made(), 0);
    // A respawner completes about every third frame, so 150 frames bring value to about 50; 30
    // leaves a margin.
    EXPECT_GT(respawners[0].value, 30.0f);
}

}  // namespace
}  // namespace engine::testing
