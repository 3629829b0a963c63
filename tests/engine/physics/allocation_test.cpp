// Heap use of the physics world once a stage is running, measured by the counting global
// operator new for this test program.

#include <atomic>
#include <cstdlib>
#include <new>

#include "tools/alloc_counter/alloc_counter.hpp"

#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

class CountingBehaviour : public Behaviour {
  public:
    int entries = 0;
    void OnTriggerEnter(Collider&) override { ++entries; }
};

TEST(PhysicsAllocations, ARunningStageStepsAndQueriesWithoutTheHeap) {
    Engine engine;
    PhysicsWorld& world = engine.GetService<PhysicsWorld>();
    std::vector<SceneObject*> food;
    for (int i = 0; i < 200; ++i) {
        SceneObject* o = engine.CreateObject("food");
        o->SetPosition({float(i % 3) - 1.0f, 0, 2.0f * i});
        o->SetLayer(i % 4);
        o->AddComponent<CountingBehaviour>();
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = true;
        food.push_back(o);
    }
    SceneObject* ant = engine.CreateObject("ant");
    ant->AddComponent<RigidBody>()->isKinematic = true;
    ant->AddComponent<CapsuleCollider>();
    auto* counter = ant->AddComponent<CountingBehaviour>();
    std::vector<Collider*> found;
    auto frame = [&](int step) {
        ant->SetPosition({std::sin(step * 0.1f), 0, 0.25f * float(step % 1600)});
        if (step % 10 == 0) {
            // Food behind the ant goes back into the pool and comes out further ahead.
            SceneObject* recycled = food[(step / 10) % food.size()];
            recycled->SetActive(false);
            recycled->SetPosition(recycled->Position() + Vec3(0, 0, 1.0f));
            recycled->SetActive(true);
        }
        engine.Step(kStep);  // one physics step
        for (int q = 0; q < 20; ++q) {
            world.OverlapBox({0, 0, 0.25f * float(step % 1600) + q}, {1, 1, 1}, Quat(1, 0, 0, 0),
                             Physics::LayerMask(q % 4), found);
        }
    };
    for (int step = 0; step < 400; ++step) frame(step);  // every buffer at its working size
    const long long before = static_cast<long long>(alloc_counter::AllocationCount());
    for (int step = 400; step < 1600; ++step) frame(step);
    EXPECT_EQ(static_cast<long long>(alloc_counter::AllocationCount()) - before, 0);
    EXPECT_GT(counter->entries, 100);
}

// A stage clear: the layout that was played switches off and the next one, registered while
// it was hidden and larger than any set the world has held, switches on in one frame. Every
// working list of the step is at its largest here for the first time.
TEST(PhysicsAllocations, AStageClearSwitchesLayoutsWithoutTheHeap) {
    Engine engine;
    auto layout = [&](const char* name, int count, float z0) {
        SceneObject* root = engine.CreateObject(name);
        for (int i = 0; i < count; ++i) {
            SceneObject* o = engine.CreateObject("piece");
            o->SetParent(root);
            o->SetPosition({float(i % 5) - 2.0f, float(i % 2), z0 + 0.5f * float(i)});
            auto* box = o->AddComponent<BoxCollider>();
            box->isTrigger = i % 3 != 0;
            if (i % 50 == 0) box->size = {1, 1, 40};  // a long ground piece or finish zone
        }
        return root;
    };
    SceneObject* played = layout("played", 150, 0.0f);
    SceneObject* next = layout("next", 450, 0.0f);
    next->SetActive(false);
    SceneObject* ant = engine.CreateObject("ant");
    ant->AddComponent<RigidBody>()->isKinematic = true;
    auto* counter = ant->AddComponent<CountingBehaviour>();
    ant->AddComponent<CapsuleCollider>();
    for (int step = 0; step < 100; ++step) {
        ant->SetPosition({0, 0, 0.5f * float(step)});
        engine.Step(kStep);
    }
    ASSERT_GT(counter->entries, 0);

    const uint64_t before = alloc_counter::AllocationCount();
    played->SetActive(false);
    next->SetActive(true);
    ant->SetPosition({0, 0, 0});
    engine.Step(kStep);
    EXPECT_EQ(alloc_counter::AllocationCount() - before, 0u);
    EXPECT_EQ(engine.GetService<PhysicsWorld>().ColliderCount(), 601u);
}

}  // namespace
}  // namespace engine::test
