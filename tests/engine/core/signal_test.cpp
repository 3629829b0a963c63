/*
 * Pins down the calling rules of Signal: order of attachment, changes during a raise, nested
 * raises, loss of owners, and bound calls before code listeners. Listener components push their
 * names into the fixture's vector, and each test compares the resulting sequence.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/signal.hpp"
#include "tests/engine/core/recorder.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;

struct Listener : Behaviour {
    std::vector<std::string>* out = nullptr;
    std::string name;
    Signal* signal = nullptr;
    void Hit() { out->push_back(name); }
    void Other() { out->push_back(name + ".other"); }
    // Records its call before it removes itself, so the entry shows that the listener ran in the
    // raise that dropped it.
    void RemoveSelf() {
        out->push_back(name + ".removes");
        signal->Remove(this, &Listener::RemoveSelf);
    }
    void Named(std::string text) { out->push_back(name + ":" + text); }
};

class Signals : public ::testing::Test {
  protected:
    std::vector<std::string> out;
    Signal signal;
    // Destroyed before the vector and the signal, since members go in reverse order and the
    // listeners hold pointers to both.
    Engine engine;

    Listener* Make(const std::string& name) {
        auto* l = engine.CreateObject(name)->AddComponent<Listener>();
        l->out = &out;
        l->name = name;
        l->signal = &signal;
        return l;
    }
};

TEST_F(Signals, ListenersRunInOrderOfAttachmentAndAreRemovedByOwnerAndOperation) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    signal.Add(a, &Listener::Hit);
    signal.Add(b, &Listener::Hit);
    signal.Add(a, &Listener::Other);
    signal.Raise();
    EXPECT_THAT(out, ElementsAre("a", "b", "a.other"));
    out.clear();
    // Removal matches owner and operation together, so a's entry for Other stays and keeps its
    // place behind b.
    signal.Remove(a, &Listener::Hit);
    signal.Raise();
    EXPECT_THAT(out, ElementsAre("b", "a.other"));
}

TEST_F(Signals, ChangesDuringARaiseAreSafeAndWellDefined) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    Listener* c = Make("c");
    signal.Add(a, &Listener::RemoveSelf);
    // b removes c before c's turn and adds a new listener, which first runs next time.
    signal.Add([&] {
        out.push_back("lambda");
        signal.Remove(c, &Listener::Hit);
        signal.Add(b, &Listener::Other);
    });
    signal.Add(c, &Listener::Hit);
    signal.Raise();
    EXPECT_THAT(out, ElementsAre("a.removes", "lambda"));
    out.clear();
    // The lambda adds b's Other once more here, but that entry waits for a third raise, so
    // "b.other" from the first raise shows up only once.
    signal.Raise();
    EXPECT_THAT(out, ElementsAre("lambda", "b.other"));
}

TEST_F(Signals, NestedRaiseRunsEveryListenerAgain) {
    int depth = 0;
    std::vector<int> seen;
    signal.Add([&] {
        seen.push_back(depth);
        // The outer call sees 0, makes depth 1 and raises again. The inner call sees 1, so its
        // test fails and the recursion ends there.
        if (depth++ == 0) signal.Raise();
    });
    signal.Raise();
    EXPECT_THAT(seen, ElementsAre(0, 1));
}

TEST_F(Signals, DestroyedOwnersAreDropped) {
    Listener* a = Make("a");
    Listener* b = Make("b");
    signal.Add(a, &Listener::Hit);
    signal.Add(b, &Listener::Hit);
    // A lambda has no component of its own, so the second argument ties it to a, and it goes when
    // a goes.
    signal.Add([&] { out.push_back("owned lambda"); }, a);
    engine.Destroy(&a->Object());
    signal.Raise();  // marked for destruction: dropped at once
    EXPECT_THAT(out, ElementsAre("b"));
    engine.Step(kFrame);
    // Of the three entries only b's remains after the frame, since both of a's are gone.
    EXPECT_EQ(signal.ListenerCount(), 1u);
}

TEST_F(Signals, BoundListenersRunFirstEvenWhenTheirTargetIsDisabled) {
    // Bound calls find their operation by name through the registry, so the type must be
    // registered before the lookup below.
    RegisterComponent<Listener>("SignalTestListener")
        .Operation("Hit", &Listener::Hit)
        .Operation("Named", &Listener::Named);
    const TypeInfo* info = Registry::Find<Listener>();
    ASSERT_NE(info, nullptr);
    Listener* code = Make("code");
    Listener* bound = Make("bound");
    bound->SetEnabled(false);
    signal.Add(code, &Listener::Hit);
    // Bound after the code listener was added, yet called before it. Hit takes no argument, hence
    // the empty value, while Named receives "arg" and writes "bound:arg".
    signal.Bind(BoundCall{bound, info->FindOperation("Hit"), {}});
    signal.Bind(BoundCall{bound, info->FindOperation("Named"), std::string("arg")});
    signal.Raise();
    EXPECT_THAT(out, ElementsAre("bound", "bound:arg", "code"));
}

}  // namespace
}  // namespace engine::test
