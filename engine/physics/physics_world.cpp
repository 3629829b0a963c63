#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/describe.hpp"
#include "engine/physics/rigid_body.hpp"

namespace engine {
namespace {

// The sweep axis changes only when another axis spreads this much more, so that colliders
// spreading about equally along two axes do not make the sets re-sort back and forth.
constexpr double kAxisSwitchRatio = 1.5;

using physics_text::Describe;

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string_view KindName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::Box:
            return "BoxCollider";
        case ShapeKind::Sphere:
            return "SphereCollider";
        case ShapeKind::Capsule:
            return "CapsuleCollider";
    }
    return "Collider";
}

void WarnField(const Collider& c, std::string_view field, const std::string& value,
               std::string_view problem, const std::string& used) {
    Log::Warning(std::string(KindName(c.Kind())) + " on " + c.Object().Path() + ": " +
                 std::string(field) + " " + value + " " + std::string(problem) + "; using " + used);
}

// Turns a bad length into a usable one: -0.5 becomes 0.5, while NaN or an infinity becomes 0. The
// correction happens on each call; warn only decides whether it is logged.
inline float CheckedLength(const Collider& c, std::string_view field, float value, bool warn) {
    if (std::isfinite(value) && value >= 0.0f) return value;
    const float used = std::isfinite(value) ? -value : 0.0f;
    if (warn) {
        WarnField(c, field, Describe(value), "is negative or not a number", Describe(used));
    }
    return used;
}

// Where the local axis `axis` of a unit rotation points: a column of its matrix, without the
// other two.
Vec3 RotatedAxis(Quat q, int axis) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    switch (axis) {
        case 0:
            return {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y)};
        case 1:
            return {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
        default:
            return {2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
    }
}

// How many colliders (or bodies) ahead a step loop starts fetching the components and
// objects it will read: they lie all over the heap, and a large world does not fit the cache,
// so each fetch has to overlap the work on the ones before it.
constexpr size_t kFetchAhead = 8;

// Gives null for an id that resolves to nothing and for a collider that is off or marked
// destroyed. The static casts check nothing, so the id must have been recorded from a Collider, as
// those in entries_ are.
Collider* LiveCollider(ObjectId id) {
    Entity* entity = ObjectTable::Resolve(id);
    if (!entity) return nullptr;
    auto* collider = static_cast<Collider*>(static_cast<Component*>(entity));
    return collider->IsActiveAndEnabled() && !collider->IsDestroyed() ? collider : nullptr;
}

// The answers to a bad query, kept out of line so that the query itself stays small.
[[gnu::cold, gnu::noinline]] int WarnNotFinite(Vec3 center, Vec3 halfExtents) {
    Log::Warning("Physics::OverlapBox: center " + Describe(center) + " or half extents " +
                 Describe(halfExtents) + " is not finite; nothing found");
    return 0;
}

[[gnu::cold, gnu::noinline]] Vec3 UsedHalfExtents(Vec3 halfExtents) {
    const Vec3 used = Abs(halfExtents);
    Log::Warning("Physics::OverlapBox: half extents " + Describe(halfExtents) +
                 " have a negative component; using " + Describe(used));
    return used;
}

[[gnu::cold, gnu::noinline]] Quat UsedRotation() {
    Log::Warning(
        "Physics::OverlapBox: rotation is not a rotation (zero or not finite); "
        "using no rotation");
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {
    // Room for a busy stage from the start, so the first steps do not grow these one by one.
    constexpr size_t kTypicalPairs = 256;
    pairs_.reserve(kTypicalPairs);
    // The game's stages register some 2,000 to 4,000 colliders as their layouts are first
    // shown; growing the records past that mid-run would copy them all in one frame. Reserved
    // pages the game never reaches are never touched.
    constexpr size_t kTypicalColliders = 4096;
    records_.reserve(kTypicalColliders);
    ReserveWorkingLists(kTypicalColliders);
    touching_.reserve(kTypicalPairs);
    entries_.reserve(kTypicalPairs);
}

PhysicsWorld::~PhysicsWorld() {
    // Colliders may outlive the world, and their destructor calls Remove through world_, so the
    // pointer has to be cleared here.
    for (ColliderRecord& r : records_) {
        if (r.collider) r.collider->world_ = nullptr;
    }
    for (RigidBody* b : bodies_) {
        if (b) b->world_ = nullptr;
    }
}

void PhysicsWorld::OnPhase(Phase phase) {
    if (phase == Phase::PhysicsWorld) Simulate(engine_.clock().fixedDelta);
}

// The order matters: bodies move before shapes are read, so pairs are found at this step's
// positions, and all entries are collected before the first message, because a handler may change
// or destroy colliders.
void PhysicsWorld::Simulate(float dt) {
    IntegrateBodies(dt);
    SyncAll();
    FindPairs();
    CollectEntries();
    SendEntries();
}

void PhysicsWorld::SyncTransforms() {
    SyncAll();
}

// ---- registration -----------------------------------------------------------------------------

void PhysicsWorld::Add(Collider& collider) {
    uint32_t slot;
    if (!freeColliderSlots_.empty()) {
        slot = freeColliderSlots_.back();
        freeColliderSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    if (records_.size() > reservedColliders_) ReserveWorkingLists(records_.size());
    // A new record starts at its defaults, and Remove put a free slot's back to them.
    ColliderRecord& r = records_[slot];
    r.collider = &collider;
    r.object = &collider.Object();
    r.id = collider.Id();
    r.sequence = nextSequence_++;
    collider.world_ = this;
    collider.slot_ = slot;
    collider.sequence_ = r.sequence;
}

// Every registered collider may be in a set, pending and joining at once: a stage clear switches
// a whole layout off and the next on in one step, registering some of its colliders on the way.
// The lists that step fills have room for a typical game's colliders from the start and grow
// by doubling as more register, never shrinking, so such a step allocates nothing.
void PhysicsWorld::ReserveWorkingLists(size_t colliders) {
    if (colliders <= reservedColliders_) return;
    reservedColliders_ = std::max(colliders, 2 * reservedColliders_);
    const size_t n = reservedColliders_;
    for (auto* list : {&pendingSlots_, &awake_, &visit_, &staticJoins_, &bodyJoins_}) {
        list->reserve(n);
    }
    visitBits_.reserve((n + 63) / 64);
    staticSet_.Reserve(n);
    bodySet_.Reserve(n);
}

void PhysicsWorld::Remove(Collider& collider) {
    ColliderRecord& r = records_[collider.slot_];
    // Leave needs the old membership to flag the static set, so it comes before the reset. The
    // slot may linger in the pending and awake lists, whose readers skip records without a
    // collider.
    Leave(r);
    r = ColliderRecord{};
    freeColliderSlots_.push_back(collider.slot_);
    collider.world_ = nullptr;
}

void PhysicsWorld::MarkPending(Collider& collider) {
    ColliderRecord& r = records_[collider.slot_];
    if (r.pending) return;
    r.pending = true;
    pendingSlots_.push_back(collider.slot_);
}

void PhysicsWorld::Add(RigidBody& body) {
    uint32_t slot;
    if (!freeBodySlots_.empty()) {
        slot = freeBodySlots_.back();
        freeBodySlots_.pop_back();
        bodies_[slot] = &body;
        bodyGone_[slot] = false;
    } else {
        slot = static_cast<uint32_t>(bodies_.size());
        bodies_.push_back(&body);
        bodyGone_.push_back(false);
    }
    body.world_ = this;
    body.slot_ = slot;
    // A new epoch makes the next Sync of each collider look up its body again, as this one may now
    // be the nearest.
    ++bodyEpoch_;
}

void PhysicsWorld::Remove(RigidBody& body) {
    // The entry is emptied rather than erased, so other bodies keep their slots, from which
    // collider groups are derived.
    bodies_[body.slot_] = nullptr;
    freeBodySlots_.push_back(body.slot_);
    body.world_ = nullptr;
    ++bodyEpoch_;
}

// ---- motion -------------------------------------------------------------------------------------

void PhysicsWorld::IntegrateBodies(float dt) {
    const size_t count = bodies_.size();
    for (size_t slot = 0; slot < count; ++slot) {
        if (slot + kFetchAhead < count && bodies_[slot + kFetchAhead]) {
            __builtin_prefetch(bodies_[slot + kFetchAhead]);
        }
        RigidBody* b = bodies_[slot];
        if (!b) continue;
        if (b->IsDestroyed()) {
            // Marked for destruction, freed at the end of the frame: its colliders belong to
            // whatever body is above it from now on.
            if (!bodyGone_[slot]) {
                bodyGone_[slot] = true;
                ++bodyEpoch_;
            }
            continue;
        }
        if (b->isKinematic || !b->IsActiveAndEnabled()) continue;
        SceneObject& o = b->Object();
        if (b->useGravity) b->velocity += gravity_ * dt;
        o.SetPosition(o.Position() + b->velocity * dt);
        const float rate = glm::length(b->angularVelocity);
        if (rate > 0.0f && std::isfinite(rate)) {
            o.SetRotation(glm::angleAxis(rate * dt, b->angularVelocity / rate) * o.Rotation());
        }
    }
}

// ---- placement ----------------------------------------------------------------------------------

void PhysicsWorld::SyncAll() {
    // The colliders to read: those in a set, and those switched on since the last step
    // (pending), in slot order. A collider that is off and in no set has nothing to read until
    // it is switched on again, which marks it pending; so the colliders of the stages a game
    // has left, registered but switched off, cost nothing here.
    CollectVisits();
    lastParent_ = nullptr;
    // How the colliders spread changes slowly; measuring it now and then is enough.
    constexpr uint32_t kStepsPerSpread = 16;
    const bool measure = syncCount_++ % kStepsPerSpread == 0;
    spreadSum_ = glm::dvec3(0.0);
    spreadSquares_ = glm::dvec3(0.0);
    spreadCount_ = 0;
    const size_t count = visit_.size();
    for (size_t i = 0; i < std::min(count, kFetchAhead); ++i) FetchOwners(records_[visit_[i]]);
    for (size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) FetchOwners(records_[visit_[i + kFetchAhead]]);
        const uint32_t slot = visit_[i];
        const ColliderRecord& r = records_[slot];
        if (!r.collider || (r.set == Membership::None && !r.pending)) continue;
        const bool on = Sync(slot);
        if (r.set != Membership::None) awake_.push_back(slot);
        if (!on || !measure) continue;
        const glm::dvec3 c(r.shape.center);
        spreadSum_ += c;
        spreadSquares_ += c * c;
        ++spreadCount_;
    }
    if (measure) ChooseSweepAxis();
    CommitSets();
}

// The awake and the pending slots, ascending and each once, into visit_. A stage clear makes
// thousands of colliders pending in no order: marked in a bit per slot and read back word by
// word, they cost a few instructions each, where sorting them cost dozens.
void PhysicsWorld::CollectVisits() {
    visitBits_.assign((records_.size() + 63) / 64, 0);
    auto mark = [this](uint32_t slot) { visitBits_[slot / 64] |= uint64_t(1) << (slot % 64); };
    for (uint32_t slot : awake_) mark(slot);
    for (uint32_t slot : pendingSlots_) mark(slot);
    pendingSlots_.clear();
    awake_.clear();
    visit_.clear();
    for (size_t word = 0; word < visitBits_.size(); ++word) {
        for (uint64_t bits = visitBits_[word]; bits != 0; bits &= bits - 1) {
            visit_.push_back(uint32_t(word * 64 + size_t(__builtin_ctzll(bits))));
        }
    }
}

void PhysicsWorld::SyncPending() {
    lastParent_ = nullptr;
    for (uint32_t slot : pendingSlots_) {
        if (!records_[slot].collider || !records_[slot].pending) continue;
        Sync(slot);
        if (records_[slot].set == Membership::None) continue;
        auto at = std::lower_bound(awake_.begin(), awake_.end(), slot);
        if (at == awake_.end() || *at != slot) awake_.insert(at, slot);
    }
    pendingSlots_.clear();
    CommitSets();
}

// What Sync reads of a collider and its object: the component's flags and shape fields, and
// the object's parent, versions and local placement, which come before its cached matrices.
// Neither starts on a cache line, so the span is fetched in steps shorter than a line.
void PhysicsWorld::FetchOwners(const ColliderRecord& r) {
    if (!r.collider) return;
    constexpr size_t kStep = 48;
    constexpr size_t kColliderSpan = std::min<size_t>(sizeof(BoxCollider), 2 * kStep);
    constexpr size_t kObjectSpan = 3 * kStep;
    const char* collider = reinterpret_cast<const char*>(r.collider);
    for (size_t at = 0; at <= kColliderSpan; at += kStep) __builtin_prefetch(collider + at);
    const char* object = reinterpret_cast<const char*>(r.object);
    for (size_t at = 0; at <= kObjectSpan; at += kStep) __builtin_prefetch(object + at);
}

void PhysicsWorld::FetchShape(const ColliderRecord& r) {
    const char* shape = reinterpret_cast<const char*>(&r.shape);
    __builtin_prefetch(shape);
    __builtin_prefetch(shape + sizeof(WorldShape) - 1);
}

bool PhysicsWorld::Sync(uint32_t slot) {
    // One dispatch on the kind for the whole update: the kinds of a crowd come in no order
    // a branch predictor could follow.
    switch (records_[slot].collider->Kind()) {
        case ShapeKind::Box:
            return SyncShape<ShapeKind::Box>(slot);
        case ShapeKind::Sphere:
            return SyncShape<ShapeKind::Sphere>(slot);
        case ShapeKind::Capsule:
            return SyncShape<ShapeKind::Capsule>(slot);
    }
    return false;
}

template <ShapeKind K>
bool PhysicsWorld::SyncShape(uint32_t slot) {
    ColliderRecord& r = records_[slot];
    const Collider& c = *r.collider;
    r.pending = false;
    if (!c.IsActiveAndEnabled() || c.IsDestroyed()) {
        Leave(r);
        return false;
    }
    // A static entry carries the trigger flag in its filter, so a change must reach the set.
    const bool triggerChanged = r.isTrigger != c.isTrigger;
    r.isTrigger = c.isTrigger;

    bool hierarchyChanged = false;
    const bool moved = ReadVersions(c.Object(), r, hierarchyChanged);
    ShapeFields fields;
    fields.center = c.center;
    if constexpr (K == ShapeKind::Box) {
        fields.dims = static_cast<const BoxCollider&>(c).size;
    } else if constexpr (K == ShapeKind::Sphere) {
        fields.dims = Vec3(static_cast<const SphereCollider&>(c).radius, 0.0f, 0.0f);
    } else {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        fields.dims = Vec3(capsule.radius, capsule.height, 0.0f);
        fields.axis = capsule.axis;
    }
    const bool fieldsChanged = std::memcmp(&fields, &r.fields, sizeof fields) != 0;
    const bool reshaped = fieldsChanged || r.set == Membership::None;

    bool bodyChanged = false;
    if (hierarchyChanged || r.bodyEpoch != bodyEpoch_) {
        RigidBody* body = BodyOf(c.Object());
        bodyChanged = body != r.body;
        r.body = body;
        r.group = body ? body->slot_ + 1 : 0;
        r.bodyEpoch = bodyEpoch_;
    }
    const Membership want = r.body ? Membership::Body : Membership::Static;
    const bool joining = r.set != want;
    const bool changed = moved || reshaped || joining || triggerChanged || bodyChanged;
    if (moved || reshaped || joining) {
        r.fields = fields;
        PlaceShape<K>(c, fieldsChanged, r);
    }
    if (joining) {
        Leave(r);
        r.set = want;
        r.queued = true;
        if (want == Membership::Body) {
            bodyJoins_.push_back(slot);
        } else {
            staticJoins_.push_back(slot);
            staticSetChanged_ = true;
        }
    } else if (want == Membership::Static && changed && !r.queued) {
        r.queued = true;
        staticJoins_.push_back(slot);
        staticSetChanged_ = true;
    }
    return true;
}

// Collider::AttachedBody, with the answer for the object's parent kept for the next collider:
// a layout's colliders come one after another in slot order and share their parents. Valid for
// one sync, in which no component comes or goes.
RigidBody* PhysicsWorld::BodyOf(const SceneObject& object) {
    if (RigidBody* own = object.GetComponent<RigidBody>()) return own;
    const SceneObject* parent = object.Parent();
    if (!parent) return nullptr;
    if (parent != lastParent_) {
        lastParent_ = parent;
        lastParentBody_ = parent->GetComponentInParent<RigidBody>();
    }
    return lastParentBody_;
}

// Only changes the record; the entry goes at the next Refresh. The body set is refreshed on each
// commit, so the static set alone needs a flag.
void PhysicsWorld::Leave(ColliderRecord& r) {
    if (r.set == Membership::Static) staticSetChanged_ = true;
    r.set = Membership::None;
    r.queued = false;
}

bool PhysicsWorld::ReadVersions(const SceneObject& object, ColliderRecord& r,
                                bool& hierarchyChanged) {
    // The object's versions move on with every change of its world placement or of its
    // ancestry, so an unmoved collider costs two comparisons and never walks its hierarchy.
    const uint32_t placement = object.PlacementVersion();
    const uint32_t hierarchy = object.HierarchyVersion();
    if (r.placementSeen && r.placementVersion == placement && r.hierarchyVersion == hierarchy) {
        return false;
    }
    hierarchyChanged = !r.placementSeen || r.hierarchyVersion != hierarchy;
    r.placementSeen = true;
    r.placementVersion = placement;
    r.hierarchyVersion = hierarchy;
    return true;
}

// Where the collider's object is in the world: a root (the usual mover) from its local values,
// needing no matrix; anything else from the object's cached world placement.
void PhysicsWorld::Place(const Collider& c, Placement& out) {
    const SceneObject& o = c.Object();
    if (!o.Parent()) {
        out.position = o.LocalPosition();
        out.rotation = o.LocalRotation();
        out.lossyScale = o.LocalScale();
        out.isRoot = true;
        return;
    }
    out.isRoot = false;
    out.toWorld = o.LocalToWorld();
    out.rotation = o.Rotation();
    out.lossyScale = o.LossyScale();
}

template <ShapeKind K>
void PhysicsWorld::PlaceShape(const Collider& c, bool warn, ColliderRecord& r) {
    Placement placement;
    Place(c, placement);
    const Quat q = placement.rotation;
    const Vec3 scale = Abs(placement.lossyScale);

    Vec3 localCenter = c.center;
    if (!Finite(localCenter)) {
        if (warn)
            WarnField(c, "center", Describe(localCenter), "is not a finite point", "(0, 0, 0)");
        localCenter = Vec3(0.0f);
    }
    Vec3 center;
    if (!placement.isRoot) {
        center = Vec3(placement.toWorld * Vec4(localCenter, 1.0f));
    } else if (localCenter == Vec3(0.0f)) {
        center = placement.position;  // the usual case: no rotation needed for a sphere
    } else {
        const Vec3 offset = placement.lossyScale * localCenter;
        center = placement.position + RotatedAxis(q, 0) * offset.x + RotatedAxis(q, 1) * offset.y +
                 RotatedAxis(q, 2) * offset.z;
    }

    WorldShape& shape = r.shape;
    shape.center = center;
    if constexpr (K == ShapeKind::Box) {
        const Vec3 raw = static_cast<const BoxCollider&>(c).size;
        Vec3 size = raw;
        for (int i = 0; i < 3; ++i) size[i] = std::isfinite(raw[i]) ? std::abs(raw[i]) : 0.0f;
        if (warn && size != raw) {
            WarnField(c, "size", Describe(raw), "has a negative or non-finite component",
                      Describe(size));
        }
        const glm::mat3 axes(RotatedAxis(q, 0), RotatedAxis(q, 1), RotatedAxis(q, 2));
        shape.kind = ShapeKind::Box;
        shape.axes = axes;
        shape.half = size * scale * 0.5f;
        const Vec3 extent =
            Abs(axes[0]) * shape.half.x + Abs(axes[1]) * shape.half.y + Abs(axes[2]) * shape.half.z;
        r.bounds = {center - extent, center + extent};
    } else if constexpr (K == ShapeKind::Sphere) {
        const float radius =
            CheckedLength(c, "radius", static_cast<const SphereCollider&>(c).radius, warn);
        shape.kind = ShapeKind::Sphere;
        shape.radius = radius * std::max(scale.x, std::max(scale.y, scale.z));
        r.bounds = {center - Vec3(shape.radius), center + Vec3(shape.radius)};
    } else {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        int axis = capsule.axis;
        if (axis < 0 || axis > 2) {
            if (warn) {
                WarnField(c, "axis", std::to_string(axis), "is not 0 (x), 1 (y) or 2 (z)", "1 (y)");
            }
            axis = 1;
        }
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const float radius = CheckedLength(c, "radius", capsule.radius, warn) *
                             std::max(Coord(scale, u), Coord(scale, v));
        const float height = CheckedLength(c, "height", capsule.height, warn) * Coord(scale, axis);
        const float reach = std::max(0.0f, height * 0.5f - radius);
        const Vec3 along = RotatedAxis(q, axis) * reach;
        shape.kind = ShapeKind::Capsule;
        shape.segmentA = center - along;
        shape.segmentB = center + along;
        shape.radius = radius;
        const Vec3 extent = Abs(along) + Vec3(radius);
        r.bounds = {center - extent, center + extent};
    }
}

uint32_t PhysicsWorld::FilterOf(const ColliderRecord& r) {
    // Flag and group share one integer, so FindPairs can rule out a static candidate from the
    // entries alone, before reading records.
    return (r.isTrigger ? SweepEntry::kReports : 0u) | r.group;
}

void PhysicsWorld::ChooseSweepAxis() {
    if (spreadCount_ < 2) return;
    const double n = static_cast<double>(spreadCount_);
    const glm::dvec3 mean = spreadSum_ / n;
    // Variance per axis, as the mean of squares minus the squared mean: centers at 0 and 10 give
    // 50 - 25 = 25. Another axis then needs more than 37.5 to take over.
    const glm::dvec3 spread = spreadSquares_ / n - mean * mean;
    int best = 0;
    for (int i = 1; i < 3; ++i) {
        if (spread[i] > spread[best]) best = i;
    }
    const int current = staticSet_.Axis();
    if (best == current || spread[best] <= kAxisSwitchRatio * spread[current]) return;
    // Both sets sweep along the same axis. The static set is committed only when flagged, so the
    // flag must be raised here too.
    bodySet_.SetAxis(best);
    staticSet_.SetAxis(best);
    staticSetChanged_ = true;
}

void PhysicsWorld::CommitSets() {
    auto fetch = [this](const SweepEntry& e) { __builtin_prefetch(&records_[e.slot]); };
    bodySet_.Refresh(
        [this](SweepEntry& e) {
            const ColliderRecord& r = records_[e.slot];
            if (!r.collider || r.sequence != e.order || r.set != Membership::Body || r.queued) {
                return false;
            }
            e.bounds = r.bounds;
            e.filter = FilterOf(r);
            return true;
        },
        fetch);
    for (uint32_t slot : bodyJoins_) {
        ColliderRecord& r = records_[slot];
        if (!r.collider || !r.queued || r.set != Membership::Body) continue;
        r.queued = false;
        bodySet_.Add({r.bounds, slot, r.sequence, FilterOf(r)});
    }
    bodyJoins_.clear();
    bodySet_.Commit();

    if (!staticSetChanged_) return;
    staticSet_.Refresh(
        [this](SweepEntry& e) {
            const ColliderRecord& r = records_[e.slot];
            return r.collider && r.sequence == e.order && r.set == Membership::Static && !r.queued;
        },
        fetch);
    for (uint32_t slot : staticJoins_) {
        ColliderRecord& r = records_[slot];
        if (!r.collider || !r.queued || r.set != Membership::Static) continue;
        r.queued = false;
        staticSet_.Add({r.bounds, slot, r.sequence, FilterOf(r)});
    }
    staticJoins_.clear();
    staticSet_.Commit();
    staticSetChanged_ = false;
}

// ---- trigger entries
// ------------------------------------------------------------------------------

void PhysicsWorld::FindPairs() {
    pairs_.clear();
    // A pair's shapes are read from the records, which lie in another order than the set's.
    bodySet_.ForEachPair([this](const SweepEntry& a, const SweepEntry& b) { ConsiderPair(a, b); },
                         [this](const SweepEntry& e) { FetchShape(records_[e.slot]); });
    if (staticSet_.Size() > 0) {
        bodySet_.ForEach([this](const SweepEntry& mover) {
            staticSet_.Query(mover.bounds, [&](const SweepEntry& other) {
                if (SweepEntry::Pairable(mover.filter, other.filter)) ConsiderPair(mover, other);
            });
        });
    }
    std::sort(pairs_.begin(), pairs_.end(),
              [](const Pair& a, const Pair& b) { return a.key < b.key; });
}

// The entries' filters have already ruled out pairs without a trigger and pairs of one body's
// colliders (a static entry has no group, and every entry of the body set has one), and their
// orders are the sequences: only the shapes are read from the records.
void PhysicsWorld::ConsiderPair(const SweepEntry& a, const SweepEntry& b) {
    if (!ShapesOverlap(records_[a.slot].shape, records_[b.slot].shape)) return;
    if (a.order < b.order) {
        pairs_.push_back({(uint64_t(a.order) << 32) | b.order, a.slot, b.slot});
    } else {
        pairs_.push_back({(uint64_t(b.order) << 32) | a.order, b.slot, a.slot});
    }
}

// Keeps the pairs that were not touching last step by walking both sorted lists side by side: with
// keys 3 and 7 before and 3, 5 and 7 now, only 5 is an entry.
void PhysicsWorld::CollectEntries() {
    entries_.clear();
    size_t j = 0;
    for (const Pair& p : pairs_) {
        while (j < touching_.size() && touching_[j].key < p.key) ++j;
        if (j < touching_.size() && touching_[j].key == p.key) continue;
        const ColliderRecord& a = records_[p.slotA];
        const ColliderRecord& b = records_[p.slotB];
        // The collider with a body is told first; if both have one, the earlier registered is.
        // Sequence 9 on a body meeting static 2 is ordered by (9 << 32) | 2.
        const ColliderRecord& first = a.body ? a : b;
        const ColliderRecord& second = a.body ? b : a;
        entries_.push_back(
            {(uint64_t(first.sequence) << 32) | second.sequence, p.key, first.id, second.id});
    }
    // touching_ now holds this step's pairs, still sorted by key, and the old buffer is reused by
    // the next FindPairs.
    std::swap(touching_, pairs_);
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& x, const Entry& y) { return x.order < y.order; });
}

void PhysicsWorld::SendEntries() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Colliders are looked up by id just before use, as a handler for an earlier entry may
        // have switched off or destroyed either one.
        const Entry entry = entries_[i];
        Collider* first = LiveCollider(entry.first);
        Collider* second = LiveCollider(entry.second);
        if (!first || !second) {
            // Forgetting an undelivered pair lets it count as a new entry if both colliders are on
            // and overlap in a later step.
            Forget(entry.key);
            continue;
        }
        first->Object().SendTriggerEnter(*second);
        // The handler just run may have disabled or destroyed either collider, so both pointers
        // are renewed before the second message.
        first = LiveCollider(entry.first);
        second = LiveCollider(entry.second);
        if (!first || !second) {
            Forget(entry.key);
            continue;
        }
        second->Object().SendTriggerEnter(*first);
    }
}

void PhysicsWorld::Forget(uint64_t key) {
    // The binary search relies on touching_ being sorted by key, and erasing one pair keeps it so.
    auto it = std::lower_bound(touching_.begin(), touching_.end(), key,
                               [](const Pair& p, uint64_t k) { return p.key < k; });
    if (it != touching_.end() && it->key == key) touching_.erase(it);
}

// ---- queries
// --------------------------------------------------------------------------------------

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                             std::vector<Collider*>& out) {
    out.clear();
    if (!Finite(center) || !Finite(halfExtents)) return WarnNotFinite(center, halfExtents);
    if ((halfExtents.x < 0.0f) | (halfExtents.y < 0.0f) | (halfExtents.z < 0.0f)) {
        halfExtents = UsedHalfExtents(halfExtents);
    }
    const float norm2 = glm::dot(rotation, rotation);
    if (!(norm2 > 1e-12f) || !std::isfinite(norm2)) {
        rotation = UsedRotation();
    } else if (norm2 != 1.0f) {  // a unit rotation would only be multiplied by 1
        rotation = rotation * (1.0f / std::sqrt(norm2));
    }
    if (!pendingSlots_.empty()) SyncPending();

    const WorldShape box = WorldShape::Box(center, glm::mat3_cast(rotation), halfExtents);
    const Aabb bounds = BoxBounds(box.center, box.axes, box.half);
    // The layer first: the cheapest test that turns most candidates away.
    auto visit = [&](const SweepEntry& e) {
        const ColliderRecord& r = records_[e.slot];
        if (!r.collider || r.sequence != e.order) return;
        if ((layerMask & (1u << r.object->Layer())) == 0) return;
        Collider& c = *r.collider;
        if (!c.IsActiveAndEnabled() || c.IsDestroyed()) return;
        if (ShapesOverlap(box, r.shape)) out.push_back(&c);
    };
    staticSet_.Query(bounds, visit);
    bodySet_.Query(bounds, visit);
    auto bySequence = [](const Collider* a, const Collider* b) {
        return a->sequence_ < b->sequence_;
    };
    if (!std::is_sorted(out.begin(), out.end(), bySequence)) {
        std::sort(out.begin(), out.end(), bySequence);
    }
    return static_cast<int>(out.size());
}

}  // namespace engine
