#pragma once
// The two workloads of the physics benchmark, described once and built by both engines: the
// colliders (shape, trigger or not, moving or not, layer), where the movers are at each step,
// and the overlap-box queries of each frame.
//
//   Stage:  300 static triggers of mixed shapes along a 600-unit road; the ant and 30
//           followers (kinematic) run along it weaving, and start again from the beginning
//           when they reach the end (a teleport); 1,000 layer-masked box queries a frame
//           around and ahead of the ant.
//   Stress: 3,000 kinematic colliders of mixed shapes, a third of them triggers, all moving
//           and bouncing inside a 110 x 6 x 110 box; a quarter of them spinning. Other counts
//           keep the same density: the box's sides grow with the square root of the count.

#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/math/rotation.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/shapes.hpp"

namespace bench_physics {

using engine::Quat;
using engine::ShapeKind;
using engine::Vec3;

// Deterministic numbers for the layouts (the same in both engines by construction).
class Numbers {
  public:
    explicit Numbers(uint64_t seed) : state_(seed) {}
    double Unit() {
        state_ += 0x9E3779B97F4A7C15ull;
        uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) / double(1ull << 53);
    }
    float In(float lo, float hi) { return lo + float(Unit()) * (hi - lo); }
    int Below(int n) { return int(Unit() * n) % n; }

  private:
    uint64_t state_;
};

struct ColliderDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 size{1.0f};  // box: full size
    float radius = 0.5f;
    float height = 2.0f;  // capsule, caps included
    int axis = 1;
    bool trigger = false;
    bool moving = false;  // a kinematic body moved every step; otherwise static, no body
    int layer = 0;
};

struct Placement {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct QueryDesc {
    Vec3 offset{0.0f};  // from the ant
    Vec3 half{0.5f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mask = 0xFFFFFFFFu;
};

struct Scenario {
    std::vector<ColliderDesc> colliders;
    std::vector<Placement> placements;  // of every collider, now
    std::vector<uint32_t> movers;       // indices of the moving colliders
    std::vector<bool> turning;          // per collider: its rotation changes as it moves
    std::vector<QueryDesc> queries;     // each frame, around the ant
    virtual ~Scenario() = default;
    // Moves the movers to where they are at `step`.
    virtual void Advance(int step) = 0;
    virtual Vec3 QueryOrigin() const { return Vec3(0.0f); }
};

inline ColliderDesc RandomShape(Numbers& n, float scale) {
    ColliderDesc c;
    switch (n.Below(3)) {
        case 0:
            c.kind = ShapeKind::Box;
            c.size = Vec3(n.In(0.5f, 1.4f), n.In(0.5f, 1.4f), n.In(0.5f, 1.4f)) * scale;
            break;
        case 1:
            c.kind = ShapeKind::Sphere;
            c.radius = n.In(0.3f, 0.7f) * scale;
            break;
        default:
            c.kind = ShapeKind::Capsule;
            c.radius = n.In(0.2f, 0.4f) * scale;
            c.height = n.In(1.0f, 2.2f) * scale;
            c.axis = n.Below(3);
            break;
    }
    return c;
}

class StageScenario final : public Scenario {
  public:
    static constexpr int kStatics = 300;
    static constexpr int kFollowers = 30;
    static constexpr int kQueries = 1000;
    static constexpr float kRoad = 620.0f;  // the ant starts again after this much
    static constexpr float kSpeed = 0.16f;  // per step: 8 units a second
    static constexpr int kStaticLayer = 8;  // statics on layers 8 to 11
    static constexpr int kMoverLayer = 1;

    StageScenario() {
        Numbers n(42);
        for (int i = 0; i < kStatics; ++i) {
            ColliderDesc c = RandomShape(n, 1.0f);
            c.trigger = true;
            c.layer = kStaticLayer + i % 4;
            colliders.push_back(c);
            turning.push_back(false);
            Placement p;
            p.position = Vec3(n.In(-3, 3), n.In(0.4f, 1.0f), 5.0f + 2.0f * i + n.In(-0.5f, 0.5f));
            p.rotation = engine::EulerToQuat({n.In(-30, 30), n.In(-90, 90), 0});
            placements.push_back(p);
        }
        ColliderDesc ant;
        ant.kind = ShapeKind::Box;
        ant.size = Vec3(0.8f, 0.8f, 1.2f);
        ant.moving = true;
        ant.layer = kMoverLayer;
        Add(ant);
        for (int k = 0; k < kFollowers; ++k) {
            ColliderDesc f;
            f.moving = true;
            f.layer = kMoverLayer;
            if (k % 2 == 0) {
                f.kind = ShapeKind::Sphere;
                f.radius = 0.35f;
            } else {
                f.kind = ShapeKind::Capsule;
                f.radius = 0.3f;
                f.height = 1.0f;
                f.axis = 2;
            }
            Add(f);
        }
        const uint32_t masks[] = {1u << kStaticLayer, (1u << kStaticLayer) | (1u << 9), 0xF00u,
                                  0xFFFFFFFFu, 1u << kMoverLayer};
        for (int q = 0; q < kQueries; ++q) {
            QueryDesc s;
            s.offset = Vec3(n.In(-4, 4), n.In(0, 1.5f), n.In(-10, 40));
            s.half = Vec3(n.In(0.25f, 1.5f), n.In(0.25f, 1.5f), n.In(0.25f, 1.5f));
            if (q % 3 == 0) s.rotation = engine::EulerToQuat({0, n.In(0, 90), 0});
            s.mask = masks[n.Below(5)];
            queries.push_back(s);
        }
        Advance(0);
    }

    void Advance(int step) override {
        antZ_ = std::fmod(kSpeed * float(step), kRoad) - 5.0f;
        for (size_t k = 0; k < movers.size(); ++k) {
            const float z = antZ_ - 0.9f * float(k);
            Placement& p = placements[movers[k]];
            p.position = Vec3(Weave(z), 0.5f, z);
            // Facing along the path: yaw from the slope of the weave.
            const float yaw = std::atan(2.5f * 0.2f * std::cos(0.2f * z));
            p.rotation = glm::angleAxis(yaw, Vec3(0, 1, 0));
        }
    }

    Vec3 QueryOrigin() const override { return Vec3(0, 0, antZ_); }

  private:
    static float Weave(float z) { return 2.5f * std::sin(0.2f * z); }
    void Add(const ColliderDesc& c) {
        movers.push_back(uint32_t(colliders.size()));
        colliders.push_back(c);
        placements.emplace_back();
        turning.push_back(true);
    }
    float antZ_ = 0;
};

class StressScenario final : public Scenario {
  public:
    static constexpr int kColliders = 3000;
    static constexpr float kSide = 110.0f;
    static constexpr float kHeight = 6.0f;

    explicit StressScenario(int count = kColliders)
        : side_(kSide * std::sqrt(float(count) / float(kColliders))) {
        Numbers n(7);
        for (int i = 0; i < count; ++i) {
            ColliderDesc c = RandomShape(n, 1.0f);
            c.moving = true;
            c.trigger = i % 3 == 0;
            colliders.push_back(c);
            Placement p;
            p.position = Vec3(n.In(0, side_), n.In(0, kHeight), n.In(0, side_));
            p.rotation = engine::EulerToQuat({n.In(0, 360), n.In(0, 360), n.In(0, 360)});
            placements.push_back(p);
            movers.push_back(uint32_t(i));
            const float speed = n.In(0.03f, 0.12f);
            const float heading = n.In(0, 6.2831853f);
            velocities_.push_back(
                Vec3(speed * std::cos(heading), n.In(-0.01f, 0.01f), speed * std::sin(heading)));
            turning.push_back(i % 4 == 0);
            spins_.push_back(turning.back() ? glm::angleAxis(0.035f, Vec3(0, 1, 0))
                                            : Quat(1, 0, 0, 0));
        }
    }

    // Steps must come in order, one at a time (the motion integrates).
    void Advance(int) override {
        const Vec3 hi(side_, kHeight, side_);
        for (size_t i = 0; i < placements.size(); ++i) {
            Placement& p = placements[i];
            Vec3& v = velocities_[i];
            p.position += v;
            for (int a = 0; a < 3; ++a) {
                if ((p.position[a] < 0 && v[a] < 0) || (p.position[a] > hi[a] && v[a] > 0)) {
                    v[a] = -v[a];
                }
            }
            if (turning[i]) p.rotation = glm::normalize(spins_[i] * p.rotation);
        }
    }

  private:
    float side_;
    std::vector<Vec3> velocities_;
    std::vector<Quat> spins_;
};

}  // namespace bench_physics
