// Crowds large enough for every path of the broadphase (slabs of movers, the separate list of
// long colliders, incremental moves of static ones), checked against a plain scan of all pairs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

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
