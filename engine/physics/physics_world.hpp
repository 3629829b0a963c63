#pragma once
// The physics world of one engine: rigid body motion and trigger entries for every collider of
// the running game, plus overlap queries.
//
// Each fixed step (Phase::PhysicsWorld, after the behaviours' physics step) it
//   1. integrates the dynamic bodies (see rigid_body.hpp);
//   2. reads every collider's placement. A collider whose object's placement and hierarchy
//      versions (see SceneObject::PlacementVersion) and shape fields are unchanged keeps its
//      world shape, so a stage of resting colliders costs a comparison each;
//   3. finds the pairs that overlap now: at least one trigger, at least one side with a rigid
//      body, never two colliders of the same body, both enabled on active objects. Colliders
//      with a body are swept against each other and looked up in the sorted set of colliders
//      without one, which changes only where they move (see sweep_set.hpp);
//   4. sends a trigger entry for each pair that did not overlap at the previous step, to the
//      behaviours of both owning objects (the first side gets the other's collider, then the
//      other side gets the first's). Entries go in order of the side with a body (the earlier
//      registered one if both have bodies), then of the other side, both by registration.
//      Before each message both colliders are checked again: one switched off or deactivated by
//      an earlier message gets nothing more, and its pair is forgotten, so it reports anew if it
//      is back on at a later step while still overlapping.
// Detection is discrete: only positions at steps count, so an object teleported (a reset, a
// pool placement, an activation) meets only what overlaps where it lands. A mover still meets a
// thin trigger whenever their combined length along the motion is at least the move per step.
//
// Queries see every collider where the last step (or SyncTransforms) found it; a collider
// enabled since then is placed at its current transform when the next query runs. Layers are
// the objects' layers, read when the query runs.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/shapes.hpp"
#include "engine/physics/sweep_set.hpp"

namespace engine {

class Collider;
class RigidBody;

class PhysicsWorld final : public System {
  public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void OnPhase(Phase phase) override;

    // One fixed step of `dt` seconds; OnPhase(Phase::PhysicsWorld) runs it with the engine's
    // fixed delta.
    void Simulate(float dt);

    // Colliders (enabled, on active objects, of a layer in `layerMask`) overlapping the box,
    // triggers included, each once, in registration order. `out` is cleared first; returns how
    // many were found.
    int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                   std::vector<Collider*>& out);

    // Reads every collider's transform now, for queries that must see moves made since the
    // last step.
    void SyncTransforms();

    Vec3 Gravity() const { return gravity_; }
    void SetGravity(Vec3 gravity) { gravity_ = gravity; }

    size_t ColliderCount() const { return records_.size() - freeColliderSlots_.size(); }
    // Pairs that overlapped at the last step and have reported their entry.
    size_t TouchingPairCount() const { return touching_.size(); }
    // The sort axis (0 x, 1 y, 2 z): the one along which the colliders spread the most.
    int SweepAxis() const { return staticSet_.Axis(); }

  private:
    friend class Collider;
    friend class RigidBody;

    enum class Membership : uint8_t { None, Body, Static };

    // The collider's own fields that shape it: center, then size / (radius, height) / radius.
    // Compared as bits, like the transforms.
    struct ShapeFields {
        Vec3 center{0.0f};
        Vec3 dims{0.0f};
        int axis = 0;
    };

    // What the broadphase reads for every collider at every step comes first, in one cache
    // line; the shape is read only for candidate pairs.
    struct ColliderRecord {
        Collider* collider = nullptr;         // null: a free slot
        const SceneObject* object = nullptr;  // the collider's, for its layer
        uint32_t sequence = 0;
        Membership set = Membership::None;
        bool isTrigger = false;
        bool pending = false;        // enabled since the last sync
        bool queued = false;         // waits in a join list; any entry it has in its set is stale
        bool placementSeen = false;  // the versions below have been read
        uint32_t group = 0;  // the attached body's slot + 1, 0 for none (see SweepEntry::filter)
        Aabb bounds;
        RigidBody* body = nullptr;  // attached body as of the last sync
        ObjectId id;
        uint32_t bodyEpoch = 0;
        // The object's PlacementVersion and HierarchyVersion as of the last sync.
        uint32_t placementVersion = 0;
        uint32_t hierarchyVersion = 0;
        ShapeFields fields;
        WorldShape shape;
    };

    struct Pair {
        uint64_t key = 0;  // lower sequence in the high half
        uint32_t slotA = 0;
        uint32_t slotB = 0;
    };
    struct Entry {
        uint64_t order = 0;
        uint64_t key = 0;
        ObjectId first;
        ObjectId second;
    };

    // Registration, from the components.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void ReserveWorkingLists(size_t colliders);
    void MarkPending(Collider& collider);
    void Add(RigidBody& body);
    void Remove(RigidBody& body);

    void IntegrateBodies(float dt);
    void SyncAll();
    void CollectVisits();
    void SyncPending();
    // Brings one record up to date; false when the collider is off.
    bool Sync(uint32_t slot);
    template <ShapeKind K>
    bool SyncShape(uint32_t slot);
    static void FetchOwners(const ColliderRecord& record);
    static void FetchShape(const ColliderRecord& record);
    RigidBody* BodyOf(const SceneObject& object);
    void Leave(ColliderRecord& record);
    void CommitSets();
    void ChooseSweepAxis();
    static uint32_t FilterOf(const ColliderRecord& record);
    // Whether the object's placement changed since the record last saw it (and its ancestry,
    // into hierarchyChanged); notes the versions seen.
    static bool ReadVersions(const SceneObject& object, ColliderRecord& record,
                             bool& hierarchyChanged);
    struct Placement {
        Mat4 toWorld;         // unless isRoot
        Vec3 position{0.0f};  // if isRoot
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 lossyScale{1.0f};
        bool isRoot = false;
    };
    static void Place(const Collider& collider, Placement& out);
    // Places the collider's shape and its bounds into the record.
    template <ShapeKind K>
    static void PlaceShape(const Collider& collider, bool warn, ColliderRecord& record);
    void FindPairs();
    void ConsiderPair(const SweepEntry& a, const SweepEntry& b);
    void CollectEntries();
    void SendEntries();
    void Forget(uint64_t key);

    Engine& engine_;
    Vec3 gravity_{0.0f, -9.81f, 0.0f};

    std::vector<ColliderRecord> records_;
    std::vector<uint32_t> freeColliderSlots_;
    std::vector<uint32_t> pendingSlots_;
    // Slots in a set as of the last sync, ascending: with the pending ones, all a step reads.
    std::vector<uint32_t> awake_;
    std::vector<uint32_t> visit_;
    std::vector<uint64_t> visitBits_;  // scratch of CollectVisits: a bit per slot
    std::vector<uint32_t> staticJoins_;
    std::vector<uint32_t> bodyJoins_;
    size_t reservedColliders_ = 0;  // the working lists' room, in colliders
    uint32_t nextSequence_ = 1;
    bool staticSetChanged_ = false;

    std::vector<RigidBody*> bodies_;
    std::vector<bool> bodyGone_;  // destruction seen, memory not freed yet
    std::vector<uint32_t> freeBodySlots_;
    uint32_t bodyEpoch_ = 1;

    SweepSet bodySet_{SweepSet::Use::PairsAndQueries};
    SweepSet staticSet_{SweepSet::Use::Queries};
    // Centre statistics of the colliders that are on, for the choice of sweep axis.
    glm::dvec3 spreadSum_{0.0};
    glm::dvec3 spreadSquares_{0.0};
    size_t spreadCount_ = 0;
    uint32_t syncCount_ = 0;
    // BodyOf's answer for the last parent it looked at, within one sync.
    const SceneObject* lastParent_ = nullptr;
    RigidBody* lastParentBody_ = nullptr;

    std::vector<Pair> pairs_;
    std::vector<Pair> touching_;  // pairs of the last step, by key
    std::vector<Entry> entries_;
};

}  // namespace engine
