#pragma once
// What the bot sees of the live game scene in one frame: the player ant (its place, size
// level, followers, gold, steering range) and the things on the road ahead of it, found the
// way the game finds them, through the physics world's colliders, and told apart by their
// tags and behaviours as the player's contact handling tells them apart.
//
//   SceneView view;
//   view.Read();                   // before deciding the finger (a full read to plan)
//   for (const Thing& t : view.Things()) ...
//
// Every measure is in world units; motions are per frame (the run, the steering and a food
// man's run-away step all advance per frame), measured over the last few frames.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"

class ObstacleCar;
class OtherTween;
class PlayerController;

namespace bot {

enum class ThingKind : uint8_t {
    Food,      // "Food1" / "Food2": a follower when it is of the ant's level
    FeverAnt,  // "FeverAnt": obstacles stop mattering until the end line or a death zone
    FoodMan,   // gold for a giant ant, the end of the run for a smaller one
    Obstacle,  // "Obstacle": a follower, or the run when none is left (unless fever or giant)
    Rock,      // "Rock": followers turn into workers
};

// The world bounds of a collider's shape.
struct Bounds {
    engine::Vec3 min{0.0f};
    engine::Vec3 max{0.0f};
    engine::Vec3 Centre() const { return (min + max) * 0.5f; }
    engine::Vec3 Half() const { return (max - min) * 0.5f; }
};
Bounds WorldBounds(const engine::Collider& collider);
// The same, with the collider's object's local-to-world matrix already at hand.
Bounds WorldBounds(const engine::Collider& collider, const engine::Mat4& toWorld);

struct Thing {
    ThingKind kind = ThingKind::Obstacle;
    int foodLevel = 0;  // Food: 1 or 2
    int gold = 0;       // FoodMan: the gold it carries
    int parts = 0;      // Rock: the parts its workers carry away
    engine::Vec3 centre{0.0f};
    engine::Vec3 half{0.0f};
    // Movement per frame since it was last seen (zero the first time, or after a while).
    engine::Vec3 step{0.0f};
    // The lateral range the thing may still cover while the ant comes near: its own extent,
    // widened for a car that has not slid yet and for a swinging object.
    float sweepMinX = 0;
    float sweepMaxX = 0;
    engine::ObjectId id;
};

// One row of shown followers across the road, as offsets from the ant: how far behind it the
// row runs and how far its followers' contact shapes reach to either side.
struct FollowerRow {
    float back = 0;
    float depth = 0;  // half the row's extent along the road
    float left = 0;
    float right = 0;
};

// The followers the player ant shows now (its brood holder's active children).
int ShownFollowers(const PlayerController& player);

struct PlayerState {
    PlayerController* controller = nullptr;
    bool running = false;  // switched on and alive, before the end line
    bool live = true;
    bool ended = false;
    bool fever = false;
    int level = 1;
    int followers = 0;  // foodCnt
    int gold = 0;
    engine::Vec3 position{0.0f};
    float scale = 1;      // the ant's size: 1 at the start, 8 and 60 when grown
    float halfWidth = 0;  // of the player's own contact box
    float halfDepth = 0;
    // The lateral extent of the ant and its shown followers, as offsets from the ant's x.
    float swarmLeft = 0;
    float swarmRight = 0;
    // How far behind the ant its last follower runs.
    float swarmBack = 0;
    int shownFollowers = 0;
    std::vector<FollowerRow> rows;  // front row first
    float limit = 0.6f;             // the road's half width the ant is kept in
    float dragX = 0;                // world units per screen width of drag
    float pendingX = 0;             // steering still to be applied
    float steerShare = 0;           // the share of it the helper applies in a frame
    float stepZ = 0;                // forward movement per frame (measured)
    float speed = 0;                // moveSpeed, world units per second of game time
};

class SceneView {
  public:
    // Reads the player and every thing within the horizon in front of it (and a little
    // behind, for things that run after it). Without `full`, only what steering needs: the
    // ant's place, speed and steering, not its followers or the things ahead (Things() and
    // the followers' rows keep what the last full read found). False when the game scene has
    // no player yet.
    bool Read(bool full = true);

    const PlayerState& Player() const { return player_; }
    const std::vector<Thing>& Things() const { return things_; }
    // How far ahead Read looks, as a number of frames of the ant's current run.
    void SetHorizonFrames(float frames) { horizonFrames_ = frames; }

  private:
    // What a collider is, learnt the first time it is seen, and where it was last seen.
    struct Known {
        bool thing = false;
        ThingKind kind = ThingKind::Obstacle;
        int foodLevel = 0;
        int gold = 0;
        engine::Ref<ObstacleCar> car;  // on the car of a car zone
        engine::Ref<OtherTween> swing;
        engine::Vec3 lastCentre{0.0f};
        int64_t seenAt = -1;
    };

    void ReadPlayer(PlayerController& player, bool full);
    void ReadThings();
    Known Learn(const engine::Collider& collider) const;
    bool Classify(const engine::Collider& collider, Thing& out);

    PlayerState player_;
    std::vector<Thing> things_;
    std::vector<engine::Collider*> found_;
    std::unordered_map<uint64_t, Known> known_;
    // The collider of each follower, by child index of the brood holder.
    std::vector<engine::Ref<engine::Collider>> followerColliders_;
    engine::ObjectId broodOf_;
    int64_t frame_ = 0;
    engine::Vec3 lastPlayer_{0.0f};
    bool hasLastPlayer_ = false;
    float horizonFrames_ = 90;
};

}  // namespace bot
