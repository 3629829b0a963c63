// Heap use of animators once they are running, measured by the counting global operator new
// for this test program. State names here are longer than a string keeps without the heap.

#include <gtest/gtest.h>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "tools/alloc_counter/alloc_counter.hpp"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

TEST(AnimatorAllocations, PlayingFadingAndReactivatingReuseTheirMemory) {
    Engine e;
    SceneObject* bystander = e.CreateObject("Bystander");
    bystander->SetActive(false);
    auto* animator = bystander->AddComponent<Animator>();
    animator->parameters = {{"IsCheeringAtTheFinishLine", AnimatorParameterKind::Bool, 0},
                            {"IsWavingBothArmsOverhead", AnimatorParameterKind::Trigger, 0},
                            {"Excitement", AnimatorParameterKind::Float, 0.5}};
    animator->defaultState = "StandingAroundIdly";
    auto cycle = [&] {
        bystander->SetActive(true);
        e.RunFrames(3, kFrame);
        animator->SetBool("IsCheeringAtTheFinishLine", true);
        e.RunFrames(3, kFrame);  // into the fade
        animator->SetTrigger("IsWavingBothArmsOverhead");
        e.RunFrames(30, kFrame);  // through it
        bystander->SetActive(false);
    };
    cycle();  // every buffer at its working size
    const uint64_t before = alloc_counter::AllocationCount();
    for (int i = 0; i < 3; ++i) cycle();
    EXPECT_EQ(alloc_counter::AllocationCount() - before, 0u);

    bystander->SetActive(true);
    EXPECT_EQ(animator->Playback().state, "StandingAroundIdly");
    EXPECT_EQ(animator->Playback().previous, "");
    EXPECT_EQ(animator->GetFloat("Excitement"), 0.5f);
    e.RunFrames(3, kFrame);
    animator->SetTrigger("IsWavingBothArmsOverhead");
    e.Step(kFrame);
    EXPECT_EQ(animator->Playback().state, "WavingBothArmsOverhead");
    EXPECT_EQ(animator->Playback().previous, "StandingAroundIdly");
}

}  // namespace
}  // namespace engine
