/*
 * Takes a snapshot of the running game for a planner: the player's state, the shape of the swarm
 * behind it and the things on the road around it. Read finds the player, ReadPlayer measures it,
 * and on a full read ReadThings then queries the physics world and passes each collider found to
 * Classify. The order matters, because the search box is sized from the position, speed and swarm
 * length that ReadPlayer has just stored. What Learn works out about a collider is kept in known_
 * under its id, along with where it was last seen, so later reads skip the component lookups and
 * can measure movement.
 */
#include "tools/bot/scene_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/core/time.hpp"
#include "engine/physics/physics.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/other_tween.hpp"
#include "game/run/player_controller.hpp"
#include "game/run/touch_translate.hpp"

namespace bot {

// Counts children whose own active flag is set, whether or not they have a collider, so it can
// exceed the shownFollowers that ReadPlayer stores. No brood gives 0.
int ShownFollowers(const PlayerController& player) {
    int shown = 0;
    if (const engine::SceneObject* brood = player.babySet.Get()) {
        for (const engine::SceneObject* follower : brood->Children())
            shown += follower->ActiveSelf();
    }
    return shown;
}
namespace {

// Index in the upper 32 bits, generation below, so a later object at the same index with a new
// generation does not inherit the old one's entry in known_.
uint64_t Key(engine::ObjectId id) {
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}

// Builds translation * rotation * scale column by column. Having the local matrix lets ReadPlayer
// fetch the brood's world matrix once and multiply each follower onto it, instead of walking the
// parent chain for every follower.
engine::Mat4 LocalMatrix(const engine::SceneObject& o) {
    const glm::mat3 r = glm::mat3_cast(o.LocalRotation());
    const engine::Vec3 s = o.LocalScale();
    engine::Mat4 m(1.0f);
    m[0] = engine::Vec4(r[0] * s.x, 0.0f);
    m[1] = engine::Vec4(r[1] * s.y, 0.0f);
    m[2] = engine::Vec4(r[2] * s.z, 0.0f);
    m[3] = engine::Vec4(o.LocalPosition(), 1.0f);
    return m;
}

void Grow(Bounds& b, engine::Vec3 p) {
    b.min = glm::min(b.min, p);
    b.max = glm::max(b.max, p);
}

// A thing seen again within this many frames has its movement measured.
constexpr int64_t kTrackFrames = 6;

// A car zone slides its car 30 units across the road the first time the ant enters it.
constexpr float kCarSlide = 30.0f;

}  // namespace

Bounds WorldBounds(const engine::Collider& collider, const engine::Mat4& toWorld) {
    // The scale along each local axis is the length of that axis in the world (no skew in a
    // scene of scaled, rotated objects that matters for bounds).
    const engine::Vec3 scale(glm::length(engine::Vec3(toWorld[0])),
                             glm::length(engine::Vec3(toWorld[1])),
                             glm::length(engine::Vec3(toWorld[2])));
    const engine::Vec3 centre = engine::Vec3(toWorld * engine::Vec4(collider.center, 1.0f));
    // Stays zero for a shape the switch does not handle, so its bounds shrink to a point at the
    // centre.
    engine::Vec3 extent(0.0f);
    switch (collider.Kind()) {
        case engine::ShapeKind::Box: {
            const engine::Vec3 h = static_cast<const engine::BoxCollider&>(collider).size * 0.5f;
            for (int axis = 0; axis < 3; ++axis) {
                // The matrix columns already carry the scale, so the raw half size is used here. A
                // 2x2x2 box turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
                extent += glm::abs(engine::Vec3(toWorld[axis])) * std::fabs(h[axis]);
            }
            break;
        }
        case engine::ShapeKind::Sphere: {
            const auto& sphere = static_cast<const engine::SphereCollider&>(collider);
            // A sphere stays round under uneven scale and takes the largest axis: radius 0.5 with
            // scale (1, 2, 3) gives 1.5 on every side.
            extent = engine::Vec3(sphere.radius * std::max(scale.x, std::max(scale.y, scale.z)));
            break;
        }
        case engine::ShapeKind::Capsule: {
            const auto& capsule = static_cast<const engine::CapsuleCollider&>(collider);
            const int axis = std::clamp(capsule.axis, 0, 2);
            const float across = axis == 0   ? MaxAbs(scale.y, scale.z)
                                 : axis == 1 ? MaxAbs(scale.x, scale.z)
                                             : MaxAbs(scale.x, scale.y);
            const float r = capsule.radius * across;
            // The height includes both round ends, so the radius comes off each half. Height 2 and
            // radius 0.5 at scale 1 leave a half segment of 0.5; a capsule shorter than its own
            // width clamps to 0 and is treated as a sphere.
            const float halfSegment = std::max(0.0f, capsule.height * scale[axis] * 0.5f - r);
            // The floor keeps an axis scaled to zero from dividing zero by zero, which would
            // spread NaN through the bounds.
            const engine::Vec3 dir = engine::Vec3(toWorld[axis]) / std::max(scale[axis], 1e-12f);
            extent = glm::abs(dir) * halfSegment + engine::Vec3(r);
            break;
        }
    }
    return {centre - extent, centre + extent};
}

Bounds WorldBounds(const engine::Collider& collider) {
    return WorldBounds(collider, collider.Object().LocalToWorld());
}

// Without a player, everything remembered is dropped, so the next one starts with no measured
// motion and relearns its surroundings. A read that is not full refreshes only the player's basic
// state: things_, the rows and the swarm's extents keep their values from the last full read.
bool SceneView::Read(bool full) {
    PlayerController* player = PlayerController::instance.Get();
    if (!player) {
        player_ = PlayerState{};
        things_.clear();
        known_.clear();
        hasLastPlayer_ = false;
        return false;
    }
    ReadPlayer(*player, full);
    if (full) ReadThings();
    return true;
}

void SceneView::ReadPlayer(PlayerController& player, bool full) {
    PlayerState& p = player_;
    p.controller = &player;
    p.live = player.isLive;
    p.ended = player.isEnd;
    p.running = player.Enabled() && player.isLive && !player.isEnd;
    p.fever = player.isFever;
    p.level = player.antLevel;
    p.followers = player.foodCnt;
    p.gold = player.goldCnt;
    p.limit = player.limitPos;
    p.speed = player.moveSpeed;
    const engine::SceneObject& object = player.Object();
    const engine::Mat4 toWorld = object.LocalToWorld();
    p.position = engine::Vec3(toWorld[3]);
    p.scale = glm::length(engine::Vec3(toWorld[0]));
    if (const TouchTranslate* lean = player.lean.Get()) {
        p.dragX = std::fabs(lean->dragDirection.x) * lean->multiplier;
        p.pendingX = lean->isLive ? lean->pendingOffset.x : 0.0f;
        const float dt = engine::Time::Delta();
        // The part of a remaining distance that exponential damping covers in one frame: damping
        // 10 at 1/60 s gives 1 - exp(-0.167), about 0.15. Negative damping means the whole
        // distance at once.
        p.steerShare = lean->damping < 0 ? 1.0f : 1.0f - std::exp(-lean->damping * dt);
    } else {
        p.steerShare = 0;
        p.dragX = 0;
        p.pendingX = 0;
    }

    // Forward motion per frame, as measured; a reset (a jump back) or the first frame reads 0.
    float stepZ = hasLastPlayer_ ? p.position.z - lastPlayer_.z : 0.0f;
    const float expected = std::fabs(p.speed) / 60.0f;
    // An implausibly long step forward is dropped too. At speed 12 the expected step is 0.2, so
    // anything above 0.2 * 4 + 1 = 1.8 reads as 0.
    if (stepZ < 0 || stepZ > expected * 4 + 1) stepZ = 0;
    p.stepZ = stepZ;
    lastPlayer_ = p.position;
    hasLastPlayer_ = true;

    if (!full) return;
    // Without a box collider the ant is a point, and its half width and depth come out as 0.
    Bounds own{p.position, p.position};
    if (const engine::BoxCollider* box = player.myBoxCol.Get()) own = WorldBounds(*box, toWorld);
    p.halfWidth = own.Half().x;
    p.halfDepth = own.Half().z;
    Bounds swarm = own;
    int shown = 0;
    p.rows.clear();
    if (const engine::SceneObject* brood = player.babySet.Get()) {
        const float sameRow = 0.01f * std::max(1.0f, p.scale);
        engine::Mat4 broodToWorld(1.0f);
        bool placed = false;
        // Colliders are cached by child index, and the loop below pairs entry i with child i, so
        // the list is rebuilt when the number of children or the brood itself changes.
        if (followerColliders_.size() != brood->Children().size() || broodOf_ != brood->Id()) {
            followerColliders_.clear();
            for (const engine::SceneObject* follower : brood->Children()) {
                followerColliders_.emplace_back(follower->GetComponent<engine::Collider>());
            }
            broodOf_ = brood->Id();
        }
        for (size_t i = 0; i < followerColliders_.size(); ++i) {
            const engine::SceneObject* follower = brood->Children()[i];
            if (!follower->ActiveSelf()) continue;
            const engine::Collider* c = followerColliders_[i].Get();
            if (!c || !c->Enabled()) continue;
            // The brood's matrix is fetched only once a follower that counts turns up, so an empty
            // swarm costs nothing here.
            if (!placed) {
                broodToWorld = brood->LocalToWorld();
                placed = true;
            }
            const Bounds fb = WorldBounds(*c, broodToWorld * LocalMatrix(*follower));
            Grow(swarm, fb.min);
            Grow(swarm, fb.max);
            ++shown;
            const float back = p.position.z - fb.Centre().z;
            const float left = fb.min.x - p.position.x;
            const float right = fb.max.x - p.position.x;
            // Followers join a row when their distance behind the ant is within the tolerance of
            // the row's first member. At scale 1, 1.000 and 1.006 share a row, while 1.020 starts
            // another.
            auto row = std::find_if(p.rows.begin(), p.rows.end(), [&](const FollowerRow& r) {
                return std::fabs(r.back - back) <= sameRow;
            });
            if (row == p.rows.end()) {
                // The first follower fixes the row's distance and half depth; later ones only
                // widen it to the left or right.
                p.rows.push_back({back, fb.Half().z, left, right});
            } else {
                row->left = std::min(row->left, left);
                row->right = std::max(row->right, right);
            }
        }
    }
    std::sort(p.rows.begin(), p.rows.end(),
              [](const FollowerRow& a, const FollowerRow& b) { return a.back < b.back; });
    p.shownFollowers = shown;
    p.swarmLeft = swarm.min.x - p.position.x;
    p.swarmRight = swarm.max.x - p.position.x;
    // Clamped because a box set ahead of the ant's position, with no followers behind, would
    // otherwise give a negative length.
    p.swarmBack = std::max(0.0f, p.position.z - swarm.min.z);
}

void SceneView::ReadThings() {
    things_.clear();
    const PlayerState& p = player_;
    // The nominal speed backs up the measured step, which is 0 on the first frame and after a
    // reset; otherwise the search would shrink to its minimum then.
    const float perFrame = std::max(p.stepZ, std::fabs(p.speed) / 60.0f);
    const float ahead = std::max(perFrame * horizonFrames_, p.halfDepth * 8);
    // Reaches back past the last follower, so a thing the ant has already passed stays in view
    // while the rows can still meet it.
    const float behind = p.swarmBack + p.halfDepth * 2;
    // The road and well beyond its sides: a car or a swinging ball waits off the road until
    // it moves in.
    const float halfX = p.limit * 3 + 10 * std::max(1.0f, p.scale);
    // Shifts the box so that it spans exactly from behind to ahead: with 15 ahead and 3 behind,
    // the centre is 6 in front and the half length 9. Sideways it is centred on x = 0, not on the
    // ant.
    const engine::Vec3 centre(0.0f, p.position.y, p.position.z + (ahead - behind) * 0.5f);
    const engine::Vec3 half(halfX, 200.0f * std::max(1.0f, p.scale), (ahead + behind) * 0.5f);
    engine::Physics::OverlapBox(centre, half, engine::Quat(1, 0, 0, 0), engine::Physics::kAllLayers,
                                found_);
    // Must be set before the loop, since Classify measures movement against this frame number.
    frame_ = engine::Time::FrameCount();
    for (const engine::Collider* collider : found_) {
        Thing thing;
        if (Classify(*collider, thing)) things_.push_back(thing);
    }
}

// Runs once per id, and a negative answer is stored as well, so scenery is not tested again. The
// tag, trigger flag and gold are therefore taken as they were at first sight. Order decides
// overlaps: a food tag wins over a FoodMan component, which wins over the obstacle tags.
SceneView::Known SceneView::Learn(const engine::Collider& collider) const {
    Known k;
    const engine::SceneObject& object = collider.Object();
    if (!collider.isTrigger) return k;
    const std::string& tag = object.Tag();
    k.thing = true;
    if (tag == "Food1" || tag == "Food2") {
        k.kind = ThingKind::Food;
        k.foodLevel = tag == "Food1" ? 1 : 2;
    } else if (tag == "FeverAnt") {
        k.kind = ThingKind::FeverAnt;
    } else if (const FoodMan* man = object.GetComponent<FoodMan>()) {
        k.kind = ThingKind::FoodMan;
        k.gold = man->goldCnt;
    } else if (tag == "Obstacle") {
        k.kind = ThingKind::Obstacle;
    } else if (tag == "Rock") {
        k.kind = ThingKind::Rock;
    } else {
        k.thing = false;
        return k;
    }
    if (const engine::SceneObject* zone = object.Parent()) {
        ObstacleCar* car = zone->GetComponent<ObstacleCar>();
        // Only the zone's own car gets the slide; another collider under the same parent is left
        // without one.
        if (car && car->myCar.Get() == &object) k.car = car;
    }
    k.swing = object.GetComponent<OtherTween>();
    return k;
}

bool SceneView::Classify(const engine::Collider& collider, Thing& out) {
    const uint64_t key = Key(collider.Id());
    auto it = known_.find(key);
    if (it == known_.end()) it = known_.emplace(key, Learn(collider)).first;
    Known& k = it->second;
    if (!k.thing) return false;
    const engine::SceneObject& object = collider.Object();
    out.kind = k.kind;
    out.foodLevel = k.foodLevel;
    out.gold = k.gold;
    if (k.kind == ThingKind::Rock) {
        // Counted on every read rather than cached, because parts can be switched on or off while
        // the rock stays known.
        for (const engine::SceneObject* part : object.Children()) out.parts += part->ActiveSelf();
    }
    const engine::Mat4 toWorld = object.LocalToWorld();
    const Bounds b = WorldBounds(collider, toWorld);
    out.centre = b.Centre();
    out.half = b.Half();
    out.id = collider.Id();
    out.sweepMinX = b.min.x;
    out.sweepMaxX = b.max.x;

    // A car that has not slid yet will cross to the other side of its start.
    if (const ObstacleCar* car = k.car.Get(); car && (car->isFirst || car->twTemp.IsPlaying())) {
        const float startX = object.Parent()->TransformPoint(car->startPos).x;
        // The direction comes from the side it starts on: from x = -15 it ends at 15. With a half
        // width of 2 and the car now at x = 0, the sweep runs from -2 to 17, so lanes it has
        // already left drop out.
        const float endX = startX < 0 ? startX + kCarSlide : startX - kCarSlide;
        out.sweepMinX = std::min(out.sweepMinX, endX - out.half.x);
        out.sweepMaxX = std::max(out.sweepMaxX, endX + out.half.x);
    }
    // A swinging object covers everything between its place and its swing target.
    if (const OtherTween* swing = k.swing.Get(); swing && swing->Enabled()) {
        const engine::SceneObject* parent = object.Parent();
        // The tween's positions are local to the parent, so they are converted before being
        // compared with world bounds; without a parent they are already in world space.
        const float a = parent ? parent->TransformPoint(swing->startPos).x : swing->startPos.x;
        const float t = parent ? parent->TransformPoint(swing->targetPos).x : swing->targetPos.x;
        out.sweepMinX = std::min(out.sweepMinX, std::min(a, t) - out.half.x);
        out.sweepMaxX = std::max(out.sweepMaxX, std::max(a, t) + out.half.x);
    }

    // Its movement per frame since it was last seen, if that was a few frames ago; a thing put
    // back at its start (a reset) has not moved in a frame.
    const int64_t gap = frame_ - k.seenAt;
    if (k.seenAt >= 0 && gap >= 1 && gap <= kTrackFrames) {
        // Averaged over the frames between sightings: 0.6 units over a gap of 2 gives 0.3 per
        // frame. A second read in the same frame has a gap of 0 and leaves the step at its
        // default.
        const engine::Vec3 step = (out.centre - k.lastCentre) / static_cast<float>(gap);
        const float far = 20.0f * std::max(1.0f, player_.scale);
        if (glm::length(step) < far) out.step = step;
    }
    // Stored only after the step is worked out, or the thing would be compared with its own
    // present place.
    k.lastCentre = out.centre;
    k.seenAt = frame_;
    return true;
}

}  // namespace bot
