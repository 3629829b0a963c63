/*
 * Checks how a ServiceEvent with arguments treats duplicate listeners, changes made while it is
 * being raised, and owners that are destroyed. The listeners are components whose calls leave text
 * in the fixture's vector, so order and count can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/service_event.hpp"

namespace engine::test {
namespace {

using ::testing::ElementsAre;

struct AdListener : Behaviour {
    std::vector<std::string>* out = nullptr;
    ServiceEvent<std::string, double>* event = nullptr;
    void OnLoaded(std::string unit, double revenue) {
        // The double is cut to an int so that 2 prints as "2", without decimals.
        out->push_back(Object().Name() + " " + unit + " " +
                       std::to_string(static_cast<int>(revenue)));
    }
    void RemovesItself(std::string, double) {
        out->push_back("removes");
        event->Remove(this, &AdListener::RemovesItself);
    }
};

class ServiceEvents : public ::testing::Test {
  protected:
    std::vector<std::string> out;
    ServiceEvent<std::string, double> loaded;
    // Declared last and so destroyed first, before the vector and the event that its components
    // point to.
    Engine engine;
    AdListener* Make(const std::string& name) {
        auto* l = engine.CreateObject(name)->AddComponent<AdListener>();
        l->out = &out;
        l->event = &loaded;
        return l;
    }
};

TEST_F(ServiceEvents, DuplicatesRunTwiceAndRemoveTakesOneEntry) {
    AdListener* a = Make("a");
    loaded.Add(a, &AdListener::OnLoaded);
    loaded.Add(a, &AdListener::OnLoaded);
    loaded.Raise("unit", 2);
    EXPECT_THAT(out, ElementsAre("a unit 2", "a unit 2"));
    out.clear();
    loaded.Remove(a, &AdListener::OnLoaded);
    loaded.Raise("unit", 3);
    EXPECT_THAT(out, ElementsAre("a unit 3"));
}

TEST_F(ServiceEvents, ChangesDuringARaiseAndDestroyedOwners) {
    AdListener* a = Make("a");
    AdListener* b = Make("b");
    loaded.Add(a, &AdListener::RemovesItself);
    // The entry for b is added while the event is being raised and must wait for the next raise,
    // so the first one yields only "removes".
    loaded.Add([&](std::string, double) { loaded.Add(b, &AdListener::OnLoaded); });
    loaded.Raise("x", 1);
    EXPECT_THAT(out, ElementsAre("removes"));
    out.clear();
    engine.Destroy(&b->Object());
    loaded.Raise("x", 1);
    EXPECT_TRUE(out.empty());
    // The second raise ran the lambda again, which added another entry for the destroyed b.
    // Neither that entry nor the earlier one counts.
    EXPECT_EQ(loaded.ListenerCount(), 1u);  // only the lambda is left
}

}  // namespace
}  // namespace engine::test
