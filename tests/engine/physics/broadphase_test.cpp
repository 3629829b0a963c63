// Crowds large enough for every path of the broadphase (slabs of movers, the separate list of
// long colliders, incremental moves of static ones), checked against a plain scan of all pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtx/string_cast.hpp>

#include "tests/engine/physics/physics_fixture.hpp"

namespace engine::test {
namespace {

// A small linear congruential generator. A seed gives the same sequence with any standard library,
// because the unsigned state wraps modulo 2^32 by definition.
class Numbers {
  public:
    explicit Numbers(uint32_t seed) : state_(seed) {}
    float In(float lo, float hi) {
        state_ = state_ * 1664525u + 1013904223u;
        // Uses the upper 24 bits, which a float holds exactly; the low bits of such a generator
        // repeat after short periods.
        return lo + (hi - lo) * float(state_ >> 8) / float(1u << 24);
    }

  private:
    uint32_t state_;
};

using Pairs = std::set<std::pair<int, int>>;

class PairRecorder : public Behaviour {
  public:
    Pairs* pairs = nullptr;
    int index = 0;
    void OnTriggerEnter(Collider& other) override {
        // The other object must carry a PairRecorder too, or this dereferences null. The crowd
        // test adds one to every ball.
        const int o = other.Object().GetComponent<PairRecorder>()->index;
        // Both objects of a pair can report it. With the smaller index first, (7, 3) and (3, 7)
        // become one entry, in the same form as the scan's i < j.
        pairs->insert({std::min(index, o), std::max(index, o)});
    }
};

struct Ball {
    SceneObject* object;
    float radius;
};

TEST(Broadphase, ACrowdOfMoversReportsExactlyThePairsThatBeginToOverlap) {
    Engine engine;
    Numbers n(11);
    Pairs reported;
    std::vector<Ball> balls;
    for (int i = 0; i < 600; ++i) {
        SceneObject* o = engine.CreateObject("ball");
        o->SetPosition({n.In(0, 60), n.In(0, 2), n.In(0, 60)});
        // Kinematic, so the step leaves the balls where the test put them and the scan made before
        // the step stays valid.
        o->AddComponent<RigidBody>()->isKinematic = true;
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = n.In(0.3f, 0.8f);
        sphere->isTrigger = true;
        auto* recorder = o->AddComponent<PairRecorder>();
        recorder->pairs = &reported;
        recorder->index = i;
        balls.push_back({o, sphere->radius});
    }
    Pairs before;
    for (int step = 0; step < 6; ++step) {
        Pairs now;
        for (int i = 0; i < int(balls.size()); ++i) {
            for (int j = i + 1; j < int(balls.size()); ++j) {
                const float d =
                    glm::length(balls[i].object->Position() - balls[j].object->Position());
                // Balls that exactly touch count as overlapping.
                if (d <= balls[i].radius + balls[j].radius) now.insert({i, j});
            }
        }
        Pairs expected;
        // Only newly touching pairs should report an entry: with {1, 2} before and {1, 2}, {3, 4}
        // now, just {3, 4} is expected. The algorithm needs sorted input, which std::set provides.
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::inserter(expected, expected.begin()));
        // Must precede the step, so that the set holds the entries of this step alone.
        reported.clear();
        engine.Step(kStep);
        EXPECT_EQ(reported, expected) << "step " << step;
        // Includes pairs that keep touching, for which no new entry is expected.
        EXPECT_EQ(engine.GetService<PhysicsWorld>().TouchingPairCount(), now.size());
        before = now;
        // Everyone drifts a little, and every fifth one jumps somewhere else.
        for (int i = 0; i < int(balls.size()); ++i) {
            SceneObject* o = balls[i].object;
            // The jumping fifth changes with the step: balls 0, 5, 10 at step 0, then 1, 6, 11 at
            // step 1.
            if (i % 5 == step % 5) {
                o->SetPosition({n.In(0, 60), n.In(0, 2), n.In(0, 60)});
            } else {
                o->SetPosition(o->Position() + Vec3(n.In(-0.3f, 0.3f), 0, n.In(-0.3f, 0.3f)));
            }
        }
    }
    EXPECT_GT(before.size(), 50u);  // a crowd, not a scattering
}

TEST(Broadphase, QueriesOverManyStaticCollidersMatchAFullScan) {
    Engine engine;
    Numbers n(5);
    std::vector<Ball> balls;
    for (int i = 0; i < 800; ++i) {
        SceneObject* o = engine.CreateObject("ball");
        o->SetPosition({n.In(-3, 3), n.In(0, 1), n.In(0, 800)});
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = n.In(0.2f, 0.6f);
        balls.push_back({o, sphere->radius});
    }
    // Long lanes under the road: far longer than the rest, so kept apart by the broadphase.
    std::vector<SceneObject*> lanes;
    for (int k = 0; k < 3; ++k) {
        SceneObject* lane = engine.CreateObject("lane");
        lane->SetPosition({float(k) - 1.0f, -1, 400});
        // Centred on z 400, a lane covers z 0 to 800, the stretch over which the balls are
        // scattered.
        lane->AddComponent<BoxCollider>()->size = {0.8f, 1, 800};
        lanes.push_back(lane);
    }
    std::vector<Collider*> found;
    auto check = [&](int round) {
        for (int q = 0; q < 200; ++q) {
            const Vec3 center(n.In(-4, 4), n.In(-1.5f, 1.5f), n.In(-5, 805));
            const Vec3 half(n.In(0.1f, 2), n.In(0.1f, 1), n.In(0.1f, 6));
            std::set<SceneObject*> expected;
            for (const Ball& b : balls) {
                const Vec3 p = b.object->Position();
                // Clamping the ball's centre to the box gives the box's nearest point; a centre
                // inside the box gives distance 0.
                const Vec3 closest = glm::clamp(p, center - half, center + half);
                if (glm::length(p - closest) <= b.radius) expected.insert(b.object);
            }
            for (SceneObject* lane : lanes) {
                const Vec3 p = lane->Position();
                const Vec3 h(0.4f, 0.5f, 400);
                // Two unturned boxes overlap when, on every axis, their centres are no further
                // apart than the sum of their half sizes. h is half the lane's size.
                if (glm::all(glm::lessThanEqual(glm::abs(p - center), h + half))) {
                    expected.insert(lane);
                }
            }
            Physics::OverlapBox(center, half, Quat(1, 0, 0, 0), Physics::kAllLayers, found);
            std::set<SceneObject*> got;
            for (Collider* c : found) got.insert(&c->Object());
            // The set merges duplicates, so a collider returned twice shows only as a difference
            // in size.
            EXPECT_EQ(got.size(), found.size()) << "a collider found twice";
            EXPECT_EQ(got, expected) << "round " << round << " query " << q;
        }
    };
    engine.Step(kStep);
    check(0);
    // Pool placements: a few dozen move far, some a little, every step.
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 60; ++i) {
            // The upper bound keeps the truncated index at 799 or below. A ball may be drawn more
            // than once in a round.
            SceneObject* o = balls[size_t(n.In(0, 799.9f))].object;
            // Odd turns nudge a ball up to 2 along z; even turns place it anywhere on the stage.
            o->SetPosition(i % 2 ? o->Position() + Vec3(0, 0, n.In(-2, 2))
                                 : Vec3(n.In(-3, 3), n.In(0, 1), n.In(0, 800)));
        }
        engine.Step(kStep);
        check(round);
    }
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// What a full scan finds: every enabled static box whose box overlaps the query box (all boxes
// here are unturned, so their boxes are their shapes).
struct PlacedBox {
    SceneObject* object;
    Vec3 half;
};

std::set<SceneObject*> ScanBoxes(const std::vector<PlacedBox>& boxes, Vec3 center, Vec3 half) {
    std::set<SceneObject*> hits;
    for (const PlacedBox& b : boxes) {
        if (!b.object->ActiveInHierarchy()) continue;
        const Vec3 d = glm::abs(b.object->Position() - center);
        if (glm::all(glm::lessThanEqual(d, b.half + half))) hits.insert(b.object);
    }
    return hits;
}

std::set<SceneObject*> Found(Vec3 center, Vec3 half) {
    std::vector<Collider*> found;
    Physics::OverlapBox(center, half, Quat(1, 0, 0, 0), Physics::kAllLayers, found);
    std::set<SceneObject*> objects;
    for (Collider* c : found) objects.insert(&c->Object());
    EXPECT_EQ(objects.size(), found.size()) << "a collider found twice";
    return objects;
}

PlacedBox AddBox(Engine& engine, Vec3 position, Vec3 size) {
    SceneObject* o = engine.CreateObject("box");
    o->SetPosition(position);
    o->AddComponent<BoxCollider>()->size = size;
    return {o, size * 0.5f};
}

// A road of boxes with boxes of extreme sizes among them: one far longer than the road, one
// reaching across the largest float range, points of no size, a pile of boxes all on one
// spot, and a set whose boxes all end at one place.
TEST(Broadphase, HugeAndDegenerateBoxesAreFoundLikeAnyOther) {
    Engine engine;
    Numbers n(3);
    std::vector<PlacedBox> boxes;
    for (int i = 0; i < 300; ++i) {
        boxes.push_back(AddBox(engine, {n.In(-3, 3), 0, 2.0f * i}, Vec3(n.In(0.2f, 1.5f))));
    }
    boxes.push_back(AddBox(engine, {0, 0, 300}, {1, 1, 5000}));
    boxes.push_back(AddBox(engine, {0, -5, 0}, {1e38f, 1, 1e38f}));
    for (int i = 0; i < 20; ++i) boxes.push_back(AddBox(engine, {1, 1, float(10 * i)}, Vec3(0)));
    for (int i = 0; i < 30; ++i)
        boxes.push_back(AddBox(engine, {-2, 0.5f, 77}, {0.4f, 0.4f, 0.4f}));
    // Movers too, among them one as wide as the floats reach and one of no size.
    for (int i = 0; i < 12; ++i) {
        const Vec3 size = i == 0 ? Vec3(3e38f, 1, 3e38f) : (i == 1 ? Vec3(0) : Vec3(1));
        boxes.push_back(AddBox(engine, {n.In(-3, 3), 0, n.In(0, 600)}, size));
        boxes.back().object->AddComponent<RigidBody>()->isKinematic = true;
    }
    engine.Step(kStep);
    for (int q = 0; q < 400; ++q) {
        const Vec3 center(n.In(-4, 4), n.In(-6, 2), n.In(-20, 640));
        const Vec3 half(n.In(0, 2), n.In(0, 2), n.In(0, 8));
        EXPECT_EQ(Found(center, half), ScanBoxes(boxes, center, half)) << "query " << q;
    }
    // Far outside the road: only the boxes that reach everywhere.
    EXPECT_EQ(Found({0, -5, -1e30f}, Vec3(1)), ScanBoxes(boxes, {0, -5, -1e30f}, Vec3(1)));
    // A query of no size on a box of no size: closed sets that touch.
    EXPECT_EQ(Found({1, 1, 30}, Vec3(0)).size(), 1u);
}

// Queries skip a set whose whole extent they miss, and start their scan a little before the
// first candidate: a query that only touches the outermost boxes of the road, at either end or
// across it, still finds them, and one just beyond finds nothing.
TEST(Broadphase, QueriesTouchingTheEdgesOfTheWholeSetFindTheOutermostBoxes) {
    Engine engine;
    std::vector<PlacedBox> boxes;
    for (int i = 0; i < 300; ++i) boxes.push_back(AddBox(engine, {0, 0, 2.0f * i}, Vec3(1)));
    engine.Step(kStep);
    struct Probe {
        Vec3 center;
        size_t found;
    };
    const Probe probes[] = {
        {{0, 0, 599}, 1}, {{0, 0, 599.25f}, 0}, {{0, 0, -1}, 1},   {{0, 0, -1.25f}, 0},
        {{1, 0, 300}, 1}, {{1.25f, 0, 300}, 0}, {{0, -1, 300}, 1}, {{0, -1.25f, 300}, 0},
        {{0, 0, 299}, 2},  // touching two boxes of the road, one at either end
    };
    for (const Probe& p : probes) {
        const auto found = Found(p.center, Vec3(0.5f));
        const std::string at = glm::to_string(p.center);
        EXPECT_EQ(found, ScanBoxes(boxes, p.center, Vec3(0.5f))) << at;
        EXPECT_EQ(found.size(), p.found) << at;
    }
}

TEST(Broadphase, ASetWhoseBoxesAllEndAtOnePlaceIsSearchedInFull) {
    Engine engine;
    std::vector<PlacedBox> boxes;
    // Each box ends at z = 10, starting further back the later it comes.
    for (int i = 1; i <= 40; ++i) {
        boxes.push_back(AddBox(engine, {0, 0, 10.0f - 0.25f * i}, {1, 1, 0.5f * i}));
    }
    engine.Step(kStep);
    for (float z = -12; z <= 12; z += 0.5f) {
        EXPECT_EQ(Found({0, 0, z}, Vec3(0.1f)), ScanBoxes(boxes, {0, 0, z}, Vec3(0.1f))) << z;
    }
}

// Every mover on one spot: every pair overlaps and reports once, and queries find them all.
TEST(Broadphase, ACrowdOnOneSpotReportsEveryPairOnce) {
    Engine engine;
    Pairs reported;
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        SceneObject* o = engine.CreateObject("mover");
        o->SetPosition({0, 0, 0});
        o->AddComponent<RigidBody>()->isKinematic = true;
        o->AddComponent<SphereCollider>()->isTrigger = true;
        auto* recorder = o->AddComponent<PairRecorder>();
        recorder->pairs = &reported;
        recorder->index = i;
    }
    engine.Step(kStep);
    EXPECT_EQ(reported.size(), size_t(kCount * (kCount - 1) / 2));
    EXPECT_EQ(engine.GetService<PhysicsWorld>().TouchingPairCount(), reported.size());
    reported.clear();
    engine.Step(kStep);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(Found({0, 0, 0}, Vec3(0.1f)).size(), size_t(kCount));
}

// Colliders destroyed, switched off and switched on by the messages of a step, and queries
// made from inside them, while the world is sending that step's entries.
class Eater : public Behaviour {
  public:
    std::vector<SceneObject*>* food = nullptr;
    std::vector<SceneObject*>* spare = nullptr;
    int heard = 0;
    size_t seenByQuery = 0;
    void OnTriggerEnter(Collider& other) override {
        ++heard;
        SceneObject& eaten = other.Object();
        // The next piece of food goes away as well, one more is put out where the eater is,
        // and the eater looks around.
        for (auto it = food->begin(); it != food->end(); ++it) {
            if (*it != &eaten && (*it)->ActiveSelf()) {
                Engine::Current().Destroy(*it);
                food->erase(it);
                break;
            }
        }
        if (!spare->empty()) {
            spare->back()->SetPosition(Object().Position());
            spare->back()->SetActive(true);
            spare->pop_back();
        }
        eaten.SetActive(false);
        std::vector<Collider*> found;
        seenByQuery += size_t(Physics::OverlapBox(Object().Position(), Vec3(3), Quat(1, 0, 0, 0),
                                                  Physics::kAllLayers, found));
        for (Collider* c : found) {
            EXPECT_TRUE(c->IsActiveAndEnabled());
            EXPECT_FALSE(c->IsDestroyed());
        }
    }
};

TEST(Broadphase, CollidersRemovedAddedAndQueriedWhileEntriesAreSentStayConsistent) {
    Engine engine;
    std::vector<SceneObject*> food;
    for (int i = 0; i < 120; ++i) {
        SceneObject* f = engine.CreateObject("food");
        f->SetPosition({float(i % 3) - 1.0f, 0, 0.5f * float(i)});
        f->AddComponent<BoxCollider>()->isTrigger = true;
        food.push_back(f);
    }
    std::vector<SceneObject*> spare;
    for (int i = 0; i < 40; ++i) {
        SceneObject* s = engine.CreateObject("spare");
        s->AddComponent<SphereCollider>()->isTrigger = true;
        s->SetActive(false);
        spare.push_back(s);
    }
    std::vector<Eater*> eaters;
    for (int k = 0; k < 3; ++k) {
        SceneObject* e = engine.CreateObject("eater");
        e->AddComponent<RigidBody>()->isKinematic = true;
        e->AddComponent<BoxCollider>()->size = {3, 1, 1};
        auto* eater = e->AddComponent<Eater>();
        eater->food = &food;
        eater->spare = &spare;
        eaters.push_back(eater);
    }
    for (int step = 0; step < 150; ++step) {
        for (size_t k = 0; k < eaters.size(); ++k) {
            eaters[k]->Object().SetPosition({0, 0, 0.4f * float(step) - 2.0f * float(k)});
        }
        engine.Step(kStep);
    }
    int heard = 0;
    for (const Eater* e : eaters) heard += e->heard;
    EXPECT_GT(heard, 20);
    EXPECT_TRUE(spare.empty());
    // What is left is where the world says it is.
    std::set<SceneObject*> expected;
    for (SceneObject* f : food) {
        if (f->ActiveInHierarchy()) expected.insert(f);
    }
    std::set<SceneObject*> found = Found({0, 0, 30}, {2, 1, 40});
    for (SceneObject* f : found) {
        if (f->Name() == "food") {
            EXPECT_TRUE(expected.count(f)) << "a food piece that is gone";
        }
    }
    for (SceneObject* f : expected) EXPECT_TRUE(found.count(f)) << "a food piece not found";
}

}  // namespace
}  // namespace engine::test
