/*
 * Runs a scenario's shapes through Bullet and turns its overlaps into trigger entries and query
 * hits. The constructor builds one collision object per collider and one box per query, with the
 * scenario's indices stored in Bullet's user fields. A step places the movers, refreshes the
 * broadphase, collects touching pairs as sorted 64-bit keys, and compares them with the previous
 * step's keys to find the new ones. Queries share the same world but leave the pair state alone,
 * so they see the placements of the last step. Which narrowphase answers is fixed by the set-up
 * chosen at construction.
 */
#include "bench/physics/bullet_side.hpp"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace bench_physics {
namespace {

// Counts allocations only, and frees are not subtracted, so a caller takes the difference of two
// readings. Relaxed order is enough because no other data is published through it.
std::atomic<uint64_t> g_bulletAllocations{0};

void* CountedAlloc(size_t size) {
    g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void CountedFree(void* p) {
    std::free(p);
}

// The constructor of this static object installs the hooks before a BulletSide can be built, so
// blocks Bullet takes for one are both counted and released through the matching pair of
// functions.
struct InstallCounter {
    InstallCounter() { btAlignedAllocSetCustom(CountedAlloc, CountedFree); }
} g_installCounter;

btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
btTransform ToBt(const Placement& p) {
    // btQuaternion takes w last.
    return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                       ToBt(p.position));
}

// User index: collider index; user index 2: 1 when the collider has a body; user index 3:
// layer. Triggers carry CF_NO_CONTACT_RESPONSE.
bool IsTrigger(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Once set, this callback replaces Bullet's default group and mask test, so that test is repeated
// here before the trigger and body conditions. It reads the collision flags and user index 2,
// which must therefore be set before an object enters the world.
struct TriggerPairsOnly : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
        if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!IsTrigger(a) && !IsTrigger(b)) return false;
        return a->getUserIndex2() != 0 || b->getUserIndex2() != 0;
    }
};

btCollisionShape* MakeShape(const ColliderDesc& c) {
    switch (c.kind) {
        case ShapeKind::Box: {
            // btBoxShape takes half extents: a size of 2 x 1 x 4 becomes 1 x 0.5 x 2.
            auto* box = new btBoxShape(ToBt(c.size * 0.5f));
            box->setMargin(0);
            return box;
        }
        case ShapeKind::Sphere:
            return new btSphereShape(c.radius);
        case ShapeKind::Capsule: {
            // Bullet's capsule height is the distance between the cap centres, not the full
            // length. Height 2 with radius 0.5 gives 1; height 0.8 with radius 0.5 would give -0.2
            // and is clamped to 0, which leaves a sphere.
            const float between = std::max(0.0f, c.height - 2 * c.radius);
            if (c.axis == 0) return new btCapsuleShapeX(c.radius, between);
            if (c.axis == 2) return new btCapsuleShapeZ(c.radius, between);
            return new btCapsuleShape(c.radius, between);
        }
    }
    return nullptr;
}

// Collects the hits of one contactTest. Bullet may report several contact points for the same
// collider, so seen holds, per collider index, the stamp of the last query that counted it. A new
// stamp for each query makes the old marks stale without clearing the array.
struct QueryCallback : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query = nullptr;
    uint32_t mask = 0;
    std::vector<uint32_t>* seen = nullptr;
    uint32_t stamp = 0;
    std::vector<int>* found = nullptr;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // One bit per layer: mask 5 (binary 101) accepts layers 0 and 2. The layer must lie in 0
        // to 31 for the shift to be defined.
        return (mask >> o->getUserIndex3()) & 1u;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // A positive distance is a gap between the shapes; exactly zero counts as touching, as in
        // the other tests here.
        if (cp.getDistance() > 0) return 0;
        // The query object can arrive on either side of the pair, so the hit is whichever one is
        // not the query.
        const btCollisionObject* hit =
            w0->getCollisionObject() == query ? w1->getCollisionObject() : w0->getCollisionObject();
        const int index = hit->getUserIndex();
        if ((*seen)[index] == stamp) return 0;
        (*seen)[index] = stamp;
        ++count;
        if (found) found->push_back(index);
        return 0;
    }
};

// The yes/no answers of the tuned set-ups: the GJK distance of the cores against the sum of
// the margins. For a pair of the step, through the same detector as Bullet's convex contacts
// (the penetration solver runs only when the cores overlap); its quicker GJK-EPA solver
// decides some pairs of movers that just touch differently from every other answer here, so
// only the queries use it, where it agrees with the rest.
bool PairTouches(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
                 const btTransform& tb) {
    // The solvers are shared by all calls, so this function must not run on two threads at once.
    static btVoronoiSimplexSolver simplex;
    static btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(static_cast<const btConvexShape*>(a),
                          static_cast<const btConvexShape*>(b), &simplex, &penetration);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    btPointCollector result;
    gjk.getClosestPoints(input, result, nullptr);
    // The detector has already taken the margins off the distance. Two spheres of radius 0.5 with
    // centres 0.8 apart give 0.8 - 1.0 = -0.2, which touches.
    return result.m_hasResult && result.m_distance <= 0;
}

bool QueryTouches(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b,
                  const btTransform& tb) {
    const auto* ca = static_cast<const btConvexShape*>(a);
    const auto* cb = static_cast<const btConvexShape*>(b);
    btGjkEpaSolver2::sResults result;
    // False when the cores overlap, or GJK cannot tell them apart (touching).
    if (!btGjkEpaSolver2::Distance(ca, ta, cb, tb, tb.getOrigin() - ta.getOrigin(), result)) {
        return true;
    }
    // This distance is between the cores, without margins, so they are added here. A sphere of
    // radius 0.5 whose centre is 0.4 from a query box (margin 0) touches, since 0.4 <= 0.5.
    return result.distance <= ca->getMargin() + cb->getMargin();
}

bool ObjectsTouch(const btCollisionObject* a, const btCollisionObject* b) {
    return PairTouches(a->getCollisionShape(), a->getWorldTransform(), b->getCollisionShape(),
                       b->getWorldTransform());
}

// A query of the tuned set-up: called for each leaf of a broadphase tree whose box overlaps
// the query's.
struct YesNoQuery : btDbvt::ICollide {
    const btCollisionShape* shape = nullptr;
    btTransform placement;
    uint32_t mask = 0;
    std::vector<int>* found = nullptr;
    int count = 0;

    void Process(const btDbvtNode* leaf) override {
        const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // The layer test is cheap and comes before GJK. No duplicate check is needed, because a
        // collider has a single leaf in one of the two trees.
        if (((mask >> o->getUserIndex3()) & 1u) == 0) return;
        if (!QueryTouches(shape, placement, o->getCollisionShape(), o->getWorldTransform())) return;
        ++count;
        if (found) found->push_back(o->getUserIndex());
    }
};

}  // namespace

// Members are destroyed in reverse order, so the declaration order matters: the world refers to
// the dispatcher, broadphase and configuration above it, and the objects refer to shapes declared
// before them.
struct BulletSide::Peer {
    btDefaultCollisionConfiguration configuration{[] {
        btDefaultCollisionConstructionInfo info;
        // Room for 32,768 manifolds, and below as many collision algorithms. When a pool is full,
        // the dispatcher allocates further ones singly, which would show up in AllocationCount.
        info.m_defaultMaxPersistentManifoldPoolSize = 1 << 15;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1 << 15;
        return info;
    }()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    TriggerPairsOnly filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btCollisionObject>> queryObjects;
    QueryCallback query;
    YesNoQuery yesNo;
    btNodeStack stack;
    bool tuned = false;       // a balanced static tree, yes/no queries
    bool yesNoPairs = false;  // yes/no pairs in the step too
};

BulletSide::BulletSide(const Scenario& scenario, Setup setup) : peer_(std::make_unique<Peer>()) {
    Peer& p = *peer_;
    p.tuned = setup != Setup::Contacts;
    p.yesNoPairs = setup == Setup::TunedYesNo;
    p.world.setForceUpdateAllAabbs(false);
    // Set before any object is added, because the broadphase can already form pairs while a proxy
    // is being created.
    p.broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&p.filter);
    for (size_t i = 0; i < scenario.colliders.size(); ++i) {
        const ColliderDesc& c = scenario.colliders[i];
        p.shapes.emplace_back(MakeShape(c));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(p.shapes.back().get());
        o->setWorldTransform(ToBt(scenario.placements[i]));
        // The transform, user indices and flags all have to be in place before addCollisionObject,
        // which computes the box from the transform and may call the filter at once.
        o->setUserIndex(int(i));
        o->setUserIndex2(c.moving ? 1 : 0);
        o->setUserIndex3(c.layer);
        int flags =
            c.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        if (c.moving) {
            p.world.addCollisionObject(o.get(), btBroadphaseProxy::KinematicFilter,
                                       btBroadphaseProxy::AllFilter);
        } else {
            // The XOR removes the static bit from the mask, so two statics reject each other while
            // a mover still passes.
            p.world.addCollisionObject(
                o.get(), btBroadphaseProxy::StaticFilter,
                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        p.objects.push_back(std::move(o));
    }
    for (const QueryDesc& q : scenario.queries) {
        // A query gives half extents already, so unlike a collider's size they are not halved.
        p.shapes.emplace_back(new btBoxShape(ToBt(q.half)));
        p.shapes.back()->setMargin(0);
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(p.shapes.back().get());
        // Query objects are never added to the world, so they form no pairs in the step and are
        // not found by other queries.
        p.queryObjects.push_back(std::move(o));
    }
    seen_.assign(scenario.colliders.size(), 0);
    if (p.tuned) {
        // New proxies start in the broadphase's moving tree; the ones that stay put move to the
        // fixed tree over the next updates, one by one. Once they are there, both trees are
        // rebuilt top-down.
        for (int i = 0; i <= btDbvtBroadphase::STAGECOUNT; ++i) p.world.computeOverlappingPairs();
        p.broadphase.optimize();
        p.stack.reserve(btDbvt::DOUBLE_STACKSIZE);
    }
}

BulletSide::~BulletSide() {
    // The objects are destroyed before the world, whose destructor still walks the objects
    // registered with it. Removing them first keeps it from reaching freed ones.
    for (auto& o : peer_->objects) peer_->world.removeCollisionObject(o.get());
}

int BulletSide::StaticTreeDepth() const {
    // m_sets[0] holds proxies that moved recently and m_sets[1] the settled ones. Without the
    // tuned set-up's warm-up, the second tree fills only as steps run, so the depth means little
    // before then.
    return btDbvt::maxdepth(peer_->broadphase.m_sets[1].m_root);
}

// The caller advances the scenario first; this reads the placements as they stand. Calling it
// again with unchanged placements adds no entries, since the pairs are already in touching_.
void BulletSide::Step(const Scenario& scenario) {
    Peer& p = *peer_;
    // The same moves as the engine's: the rotation only for movers that turn.
    for (uint32_t i : scenario.movers) {
        btCollisionObject* o = p.objects[i].get();
        if (scenario.turning[i]) {
            o->setWorldTransform(ToBt(scenario.placements[i]));
        } else {
            o->getWorldTransform().setOrigin(ToBt(scenario.placements[i].position));
        }
        // The broadphase works from stored boxes, so each mover's box is refreshed before the
        // pairs are computed.
        p.world.updateSingleAabb(o);
    }
    p.world.computeOverlappingPairs();
    current_.clear();
    if (p.yesNoPairs) {
        CollectYesNo();
    } else {
        CollectContacts();
    }
    std::sort(current_.begin(), current_.end());
    // Both lists are sorted, so one forward pass finds the new keys. With 5 and 9 touching before
    // and 5 and 7 now, 5 is skipped, 7 is an entry, and 9 has ended without a report.
    size_t j = 0;
    for (uint64_t key : current_) {
        while (j < touching_.size() && touching_[j] < key) ++j;
        if (j < touching_.size() && touching_[j] == key) continue;
        ++entryCount_;
        if (recording_) entries_.emplace_back(int(key >> 32), int(key & 0xFFFFFFFFu));
    }
    // The current keys become the previous ones for the next step, and the swapped buffer keeps
    // its capacity for reuse.
    touching_.swap(current_);
}

namespace {
// Puts the lower index in the high half, so a pair has one key whichever way round Bullet lists
// it: 7 and 3 give 3 << 32 | 7. Sorting the keys orders pairs by lower index, then by higher.
uint64_t PairKey(const btCollisionObject* a, const btCollisionObject* b) {
    const uint32_t x = uint32_t(a->getUserIndex());
    const uint32_t y = uint32_t(b->getUserIndex());
    return (uint64_t(std::min(x, y)) << 32) | std::max(x, y);
}
}  // namespace

void BulletSide::CollectContacts() {
    Peer& p = *peer_;
    p.dispatcher.dispatchAllCollisionPairs(p.broadphase.getOverlappingPairCache(),
                                           p.world.getDispatchInfo(), &p.dispatcher);
    const int manifolds = p.dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = p.dispatcher.getManifoldByIndexInternal(m);
        bool overlapping = false;
        for (int k = 0; k < manifold->getNumContacts(); ++k) {
            if (manifold->getContactPoint(k).getDistance() <= 0) overlapping = true;
        }
        // Cleared so that each step answers from the placements of that step alone.
        manifold->clearManifold();
        // Clearing drops the points but keeps the two bodies, so they can still be read here.
        if (overlapping) current_.push_back(PairKey(manifold->getBody0(), manifold->getBody1()));
    }
}

// The pair cache also keeps, for a few updates, pairs whose boxes no longer overlap (it
// cleans itself up a share at a time), so the boxes are checked first.
void BulletSide::CollectYesNo() {
    Peer& p = *peer_;
    btBroadphasePairArray& pairs =
        p.broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphaseProxy* a = pairs[i].m_pProxy0;
        const btBroadphaseProxy* b = pairs[i].m_pProxy1;
        if (!TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) continue;
        const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
        if (ObjectsTouch(oa, ob)) current_.push_back(PairKey(oa, ob));
    }
}

// The index picks the box prepared at construction, so query must be the scenario's entry at that
// index: its offset, rotation and mask are read here, but its size is not.
int BulletSide::Query(size_t index, const QueryDesc& query, Vec3 origin, std::vector<int>* found) {
    Peer& p = *peer_;
    btCollisionObject* q = p.queryObjects[index].get();
    q->setWorldTransform(ToBt(Placement{origin + query.offset, query.rotation}));
    if (found) found->clear();
    int count = 0;
    if (p.tuned) {
        YesNoQuery& callback = p.yesNo;
        callback.shape = q->getCollisionShape();
        callback.placement = q->getWorldTransform();
        callback.mask = query.mask;
        callback.found = found;
        callback.count = 0;
        btVector3 lo, hi;
        callback.shape->getAabb(callback.placement, lo, hi);
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        // Movers and settled colliders can sit in different trees, so both are walked.
        for (const btDbvt& tree : p.broadphase.m_sets) {
            tree.collideTVNoStackAlloc(tree.m_root, box, p.stack, callback);
        }
        count = callback.count;
    } else {
        QueryCallback& callback = p.query;
        callback.query = q;
        callback.mask = query.mask;
        callback.seen = &seen_;
        // Stamps start at 1 while seen_ starts at 0, so no collider looks already counted in the
        // first query.
        callback.stamp = ++queryStamp_;
        callback.found = found;
        callback.count = 0;
        p.world.contactTest(q, callback);
        count = callback.count;
    }
    // Tree and pair order differ between set-ups; sorting makes the results comparable element by
    // element.
    if (found) std::sort(found->begin(), found->end());
    return count;
}

// Hands over what was recorded since the last call and leaves the list empty. Taken after several
// steps, a pair that parted and met again appears once per entry.
std::vector<std::pair<int, int>> BulletSide::TakeEntries() {
    std::vector<std::pair<int, int>> out;
    out.swap(entries_);
    std::sort(out.begin(), out.end());
    return out;
}

// The total covers the whole program, not one BulletSide.
uint64_t BulletSide::AllocationCount() {
    return g_bulletAllocations.load(std::memory_order_relaxed);
}

}  // namespace bench_physics
