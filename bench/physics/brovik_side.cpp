/*
 * Runs a benchmark scenario on the engine's physics world and reports the results as scenario
 * indices instead of colliders. The constructor builds one scene object for each collider
 * description; Step then places the movers and simulates, trigger entries come back through
 * EntryTap to OnEntry, and Query runs box overlaps. An index means the same position in the
 * scenario's lists throughout, so the scenario given to Step must keep the order used at
 * construction.
 */
#include "bench/physics/brovik_side.hpp"

#include <algorithm>
#include <string>

namespace bench_physics {
namespace {

// Passes a mover's trigger entries on with its scenario index. side is used unchecked, so it must
// be set before the first Simulate.
class EntryTap : public engine::Behaviour {
  public:
    BrovikSide* side = nullptr;
    int index = 0;
    void OnTriggerEnter(engine::Collider& other) override { side->OnEntry(index, other); }
};

engine::Collider* AddShape(engine::SceneObject& o, const ColliderDesc& c) {
    switch (c.kind) {
        case ShapeKind::Box: {
            auto* box = o.AddComponent<engine::BoxCollider>();
            box->size = c.size;
            return box;
        }
        case ShapeKind::Sphere: {
            auto* sphere = o.AddComponent<engine::SphereCollider>();
            sphere->radius = c.radius;
            return sphere;
        }
        case ShapeKind::Capsule: {
            auto* capsule = o.AddComponent<engine::CapsuleCollider>();
            capsule->radius = c.radius;
            capsule->height = c.height;
            capsule->axis = c.axis;
            return capsule;
        }
    }
    // A new ShapeKind needs its own case above, because the constructor dereferences the result.
    return nullptr;
}

}  // namespace

BrovikSide::BrovikSide(const Scenario& scenario)
    : world_(engine_.GetService<engine::PhysicsWorld>()) {
    found_.reserve(256);
    for (size_t i = 0; i < scenario.colliders.size(); ++i) {
        const ColliderDesc& desc = scenario.colliders[i];
        engine::SceneObject* o = engine_.CreateObject("c" + std::to_string(i));
        o->SetLayer(desc.layer);
        o->SetPosition(scenario.placements[i].position);
        o->SetRotation(scenario.placements[i].rotation);
        // Fixed colliders get no tap, so an entry between a mover and a fixed one is reported
        // once, from the mover.
        if (desc.moving) {
            o->AddComponent<engine::RigidBody>()->isKinematic = true;
            auto* tap = o->AddComponent<EntryTap>();
            tap->side = this;
            tap->index = int(i);
        }
        engine::Collider* collider = AddShape(*o, desc);
        collider->isTrigger = desc.trigger;
        indexOf_[collider] = int(i);
        moving_.push_back(desc.moving);
        objects_.push_back(o);
    }
}

BrovikSide::~BrovikSide() = default;

// Movers are moved the way game code moves them: the position always, the rotation when it
// turns.
void BrovikSide::Step(const Scenario& scenario) {
    for (uint32_t i : scenario.movers) {
        engine::SceneObject* o = objects_[i];
        o->SetPosition(scenario.placements[i].position);
        if (scenario.turning[i]) o->SetRotation(scenario.placements[i].rotation);
    }
    world_.Simulate(0.02f);
}

int BrovikSide::Query(const QueryDesc& q, Vec3 origin, std::vector<int>* found) {
    // q.rotation turns the box only; the offset is added to the origin as it stands.
    const int count = world_.OverlapBox(origin + q.offset, q.half, q.rotation, q.mask, found_);
    // Passing null skips the index lookups and leaves the overlap query alone.
    if (found) {
        found->clear();
        for (engine::Collider* c : found_) found->push_back(indexOf_.at(c));
    }
    return count;
}

// Both sides of a pair of movers hear the entry; it counts once.
void BrovikSide::OnEntry(int self, const engine::Collider& other) {
    const int o = indexOf_.at(&other);
    // Between movers 2 and 5 only the call with self 2 counts; a fixed other never reports, so its
    // entry counts whatever the order.
    if (!moving_[size_t(o)] || self < o) ++entryCount_;
    // The smaller index goes first so that both reports of a pair come out equal and TakeEntries
    // can merge them.
    if (recording_) entries_.emplace_back(std::min(self, o), std::max(self, o));
}

std::vector<std::pair<int, int>> BrovikSide::TakeEntries() {
    std::vector<std::pair<int, int>> out;
    // The swap also empties entries_, so the next call returns only what was recorded since this
    // one.
    out.swap(entries_);
    // unique drops only equal neighbours, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());  // two movers hear one pair twice
    return out;
}

}  // namespace bench_physics
