#pragma once
// The benchmark workloads built in the engine's own physics world: one scene object per
// collider (movers with a kinematic rigid body), each mover with a behaviour that counts the
// trigger entries it receives and, while recording, notes the pair.

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/physics/scenarios.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/physics.hpp"

namespace bench_physics {

class BrovikSide {
  public:
    explicit BrovikSide(const Scenario& scenario);
    ~BrovikSide();

    // Moves the movers to the scenario's placements, then runs one physics step.
    void Step(const Scenario& scenario);
    // Runs one query of the scenario; with `found`, the indices of the colliders it found.
    int Query(const QueryDesc& query, Vec3 origin, std::vector<int>* found = nullptr);

    // Pairs (lower index first) that reported an entry since the last call, while recording;
    // the count is kept all the time.
    void SetRecording(bool on) { recording_ = on; }
    std::vector<std::pair<int, int>> TakeEntries();
    int64_t EntryCount() const { return entryCount_; }

    void OnEntry(int self, const engine::Collider& other);

  private:
    engine::Engine engine_;
    engine::PhysicsWorld& world_;
    std::vector<engine::SceneObject*> objects_;
    std::unordered_map<const engine::Collider*, int> indexOf_;
    std::vector<bool> moving_;
    std::vector<engine::Collider*> found_;
    std::vector<std::pair<int, int>> entries_;
    int64_t entryCount_ = 0;
    bool recording_ = false;
};

}  // namespace bench_physics
