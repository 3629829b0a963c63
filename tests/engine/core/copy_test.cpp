/*
 * Checks what Instantiate carries into a copy and when the copy's creation and enable moments run.
 * Only fields named at registration are copied; references to something inside the template are
 * turned to its counterpart in the copy, while others keep their target. The second test logs the
 * moments to a trace, with the field value in the text, to prove that the fields are filled before
 * OnCreate. A copy takes its active state from the template, and that decides whether the moments
 * run inside the call or wait for activation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "tests/engine/core/recorder.hpp"

namespace engine::test {
namespace {

struct Piece : Behaviour {
    int value = 0;
    std::vector<float> weights;
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    Ref<Piece> partner;
    std::string runtimeOnly = "unset";  // not a registered field: copies start fresh
    // Not registered either, so a copy starts with a null trace and its moments log nothing.
    Trace* trace = nullptr;
    void OnCreate() override {
        if (trace)
            trace->push_back("create " + Object().Name() + " value " + std::to_string(value));
    }
    void OnEnable() override {
        if (trace) trace->push_back("enable " + Object().Name());
    }
};

class Copies : public ::testing::Test {
  protected:
    Copies() {
        // The names given here decide what a copy keeps; a field of Piece left out of this list
        // goes back to its initial value in the copy.
        RegisterComponent<Piece>("CopyTestPiece")
            .Field("value", &Piece::value)
            .Field("weights", &Piece::weights)
            .Field("inside", &Piece::inside)
            .Field("outside", &Piece::outside)
            .Field("partner", &Piece::partner);
    }
    Trace trace;
    Engine engine;
};

TEST_F(Copies, CopyKeepsFieldsAndPointsInternalReferencesIntoTheCopy) {
    SceneObject* world = engine.CreateObject("world");
    SceneObject* tmpl = engine.CreateObject("template");
    tmpl->SetActive(false);
    tmpl->SetTag("Enemy");
    tmpl->SetLayer(9);
    SceneObject* part = engine.CreateObject("part", tmpl);
    part->SetLocalPosition({0, 1, 0});
    auto* root = tmpl->AddComponent<Piece>();
    auto* child = part->AddComponent<Piece>();
    root->value = 7;
    root->weights = {1.5f, 2.5f};
    root->inside = part;
    root->outside = world;
    root->partner = child;
    root->runtimeOnly = "template state";
    child->SetEnabled(false);

    // The position and rotation given here are for the copied root. The child keeps its local (0,
    // 1, 0) and so ends up at (5, 1, 0) in the world.
    SceneObject* copy = engine.Instantiate(*tmpl, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_FALSE(copy->ActiveSelf());  // active state comes from the template
    EXPECT_EQ(copy->Tag(), "Enemy");
    EXPECT_EQ(copy->Layer(), 9);
    EXPECT_EQ(copy->Position(), Vec3(5, 0, 0));
    auto* r = copy->GetComponent<Piece>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, 7);
    EXPECT_THAT(r->weights, ::testing::ElementsAre(1.5f, 2.5f));
    // Must be the copy's own child; a reference still pointing at part would tie the copy to its
    // template.
    EXPECT_EQ(r->inside.Get(), copy->Child(0));
    EXPECT_EQ(r->outside.Get(), world);
    EXPECT_EQ(r->partner.Get(), copy->Child(0)->GetComponent<Piece>());
    EXPECT_FALSE(r->partner->Enabled());
    EXPECT_EQ(r->runtimeOnly, "unset");
    EXPECT_EQ(copy->Child(0)->Position(), Vec3(5, 1, 0));
}

TEST_F(Copies, AnActiveCopyRunsItsMomentsInsideTheCall) {
    SceneObject* tmpl = engine.CreateObject("effect");
    auto* p = tmpl->AddComponent<Piece>();
    p->value = 3;
    SceneObject* parent = engine.CreateObject("parent");
    auto* copyPiece = engine.Instantiate(*tmpl, parent)->GetComponent<Piece>();
    copyPiece->trace = &trace;  // too late for its own moments: check through a second copy
    p->trace = nullptr;

    struct Tracing : Piece {};
    RegisterComponent<Tracing>("CopyTestTracing").Field("value", &Tracing::value);
    SceneObject* tmpl2 = engine.CreateObject("tracing");
    tmpl2->SetActive(false);
    tmpl2->AddComponent<Tracing>()->value = 4;
    // Member functions of a local class cannot use the enclosing function's automatic variables,
    // so the trace is reached through a static pointer. It is set again on each run, because the
    // fixture's trace is a new object every time.
    static Trace* sink = nullptr;
    sink = &trace;
    // Writes to the sink rather than to the trace field, which would be null in a copy. The
    // Tracing component beside it on the template inherits Piece's moments and stays silent, so
    // only the value 5 is logged, never the 4.
    struct Hooked : Tracing {
        void OnCreate() override { sink->push_back("create value " + std::to_string(value)); }
        void OnEnable() override { sink->push_back("enable"); }
    };
    RegisterComponent<Hooked>("CopyTestHooked").Field("value", &Hooked::value);
    tmpl2->AddComponent<Hooked>()->value = 5;
    SceneObject* copy = engine.Instantiate(*tmpl2, parent);
    // The template is inactive, so its copy is too, and no moment may run before SetActive.
    EXPECT_TRUE(trace.empty());
    copy->SetActive(true);
    EXPECT_THAT(trace, ::testing::ElementsAre("create value 5", "enable"));

    // Fields are in place before the creation moment of an active copy.
    trace.clear();
    // The template's own moments run now and write to the same sink, so the trace is cleared once
    // more before the copy is made.
    tmpl2->SetActive(true);
    trace.clear();
    // This copy is active from the start: both entries have to be there when the call returns,
    // without SetActive or a frame.
    engine.Instantiate(*tmpl2, parent);
    EXPECT_THAT(trace, ::testing::ElementsAre("create value 5", "enable"));
}

}  // namespace
}  // namespace engine::test
