#pragma once
// The same workloads in Bullet's collision world, set up for overlap detection only, in two
// set-ups. Both share:
//   - btDbvtBroadphase; static colliders in the static filter group, never updated, so they
//     settle in the broadphase's fixed tree and static pairs are never formed;
//   - setForceUpdateAllAabbs(false), and updateSingleAabb for the movers only;
//   - an overlap filter callback that keeps only pairs that could report (a trigger on one
//     side, a body on one side), so no narrowphase runs for the rest;
//   - no dynamics and no contact response; entries are the pairs that overlap now and did not
//     at the previous step;
//   - box margins 0, so that boxes have sharp edges as in the engine (the margin would
//     round them off by 0.04).
// Setup::Contacts, the way Bullet's manual leads a user: the narrowphase fills the manifolds,
// which are read for points at zero or negative distance and cleared; queries go through
// contactTest with a prepared box object per query, the layer mask checked in needsCollision
// before any narrowphase. The statics go into the tree in the order they are added, which
// along a road leaves it hundreds of levels deep.
// The tuned set-ups, the fastest found: the static tree is rebuilt balanced (optimize()) once
// the statics are in, and every query candidate gets a yes/no answer instead of contacts: the
// proxies' boxes must overlap, then a GJK distance between the shapes' cores (a box, a
// capsule's segment, a sphere's centre) must be at most the sum of their margins (0, the
// capsule's radius, the sphere's radius). Queries walk both trees of the broadphase with a
// stack kept between queries. Setup::TunedContacts finds the step's pairs through contacts as
// above (Bullet's closed forms for spheres and boxes are quicker than GJK); Setup::TunedYesNo
// gives them the yes/no answer too (quicker where few pairs have a closed form).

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
    enum class Setup { Contacts, TunedContacts, TunedYesNo };
    BulletSide(const Scenario& scenario, Setup setup);
    ~BulletSide();

    void Step(const Scenario& scenario);
    // The scenario's query number `index`, placed at `origin`.
    int Query(size_t index, const QueryDesc& query, Vec3 origin, std::vector<int>* found = nullptr);

    void SetRecording(bool on) { recording_ = on; }
    std::vector<std::pair<int, int>> TakeEntries();
    int64_t EntryCount() const { return entryCount_; }

    // Allocations made through Bullet's own allocator (it does not use operator new).
    static uint64_t AllocationCount();
    // Levels of the broadphase's tree of colliders that stay put.
    int StaticTreeDepth() const;

  private:
    struct Peer;  // the Bullet objects
    void CollectContacts();
    void CollectYesNo();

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
