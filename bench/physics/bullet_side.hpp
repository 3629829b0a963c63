#pragma once
// The same workloads in Bullet's collision world, set up for overlap detection only and tuned
// the way a careful user would:
//   - btDbvtBroadphase; static colliders in the static filter group, never updated, so they
//     settle in the broadphase's fixed tree and static pairs are never formed;
//   - setForceUpdateAllAabbs(false), and updateSingleAabb for the movers only;
//   - an overlap filter callback that keeps only pairs that could report (a trigger on one
//     side, a body on one side), so no narrowphase runs for the rest;
//   - no dynamics and no contact response: the narrowphase fills the manifolds, which are read
//     for points at zero or negative distance and cleared, and entries are the pairs that
//     overlap now and did not at the previous step;
//   - queries through contactTest with a prepared box object per query, the layer mask
//     checked in needsCollision before any narrowphase;
//   - box margins 0, so that boxes have sharp edges as in the engine (the margin would
//     round them off by 0.04).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bench/physics/scenarios.hpp"

class btCollisionObject;
class btCollisionShape;

namespace bench_physics {

class BulletSide {
  public:
    explicit BulletSide(const Scenario& scenario);
    ~BulletSide();

    void Step(const Scenario& scenario);
    // The scenario's query number `index`, placed at `origin`.
    int Query(size_t index, const QueryDesc& query, Vec3 origin, std::vector<int>* found = nullptr);

    void SetRecording(bool on) { recording_ = on; }
    std::vector<std::pair<int, int>> TakeEntries();
    int64_t EntryCount() const { return entryCount_; }

    // Allocations made through Bullet's own allocator (it does not use operator new).
    static uint64_t AllocationCount();

  private:
    struct Peer;  // the Bullet objects
    std::unique_ptr<Peer> peer_;
    std::vector<uint64_t> touching_;
    std::vector<uint64_t> current_;
    std::vector<std::pair<int, int>> entries_;
    std::vector<uint32_t> seen_;
    uint32_t queryStamp_ = 0;
    int64_t entryCount_ = 0;
    bool recording_ = false;
};

}  // namespace bench_physics
