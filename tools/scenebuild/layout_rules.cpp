// The stage rules: for every layout, what an ant running it meets and when.
//
// The road runs along world +z from the player's start. A layout has three sections (the
// main file's "sections"): level 1, where the small ant eats "Food1" until its brood of 30
// merges; level 2, "Food2" for the second merge; level 3, the food men with the gold, then
// the end line. Obstacles hurt only an ant of level 1 or 2, so their lanes matter in the
// first two sections.
//
// The lane and food checks follow the ant as a rectangle (its collider and its full brood of
// followers behind it) moving forward while it may also move sideways by at most kLateral per
// unit of forward run, within its level's side limit. The best number of food items such an
// ant can collect without touching an obstacle is found by dynamic programming over a grid
// of (z, x) cells. Obstacles that move are swept over the whole of their motion: a swinging
// object over both of its ends, a car over its 30-unit slide, a golf ball over the whole road
// behind it (it flies back toward the start), a killer over its check.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/collider.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/killer_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/actors/other_tween.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/reset_obj.hpp"
#include "tools/scenebuild/rules.hpp"
#include "tools/scenebuild/scene_facts.hpp"

namespace scenebuild {
namespace {

using engine::SceneObject;
using engine::Vec3;

// ---- the game's numbers ----------------------------------------------------------------
constexpr int kBrood = PlayerController::kBroodSize;
constexpr float kLevelScale2 = 8;                      // player scale after the first growth
constexpr float kLevelScale3 = 60;                     // after the second
constexpr float kLimit[3] = {0.6f, 20.6f, 70.0f};      // limitPos at each level
constexpr float kTopSpeed[3] = {3.5f, 65.0f, 250.0f};  // the fastest run at each level
constexpr float kGrowthWait = 0.3f;                    // from the merge to the new speed
constexpr float kGrowthTween = 0.3f;                   // the growth itself (scaled time)
constexpr float kColliderOff = 0.35f;  // an obstacle hit switches the player's collider off
constexpr float kRunAwayPerSecond = 1.6f * 60;  // a running food man, at most (per frame x 60)
constexpr float kDeathZoneReach = 400;          // half the death zone's query box
constexpr float kManBounce = 70;                // a running food man turns back beyond this x
// ---- what the checks assume of the one who plays ---------------------------------------
constexpr float kLateral = 0.5f;     // sideways movement per unit of forward run
constexpr float kCatchMargin = 150;  // catch food men at least this far before the end line

std::string Num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.ends_with('0')) s.pop_back();
    if (s.ends_with('.')) s.pop_back();
    return s;
}

// The ant as a rectangle around the player's position: all it covers (collider and
// followers), and what picks food up (the collider alone; followers pick up food too, which
// only makes it easier).
struct AntShape {
    Box body;
    Box pick;
};

AntShape ShapeAt(const PlayerController& player, float scale) {
    AntShape shape;
    const SceneObject& p = player.Object();
    if (const auto* box = p.GetComponent<engine::BoxCollider>()) {
        shape.pick.Add((box->center - box->size * 0.5f) * scale);
        shape.pick.Add((box->center + box->size * 0.5f) * scale);
    }
    shape.body = shape.pick;
    if (p.ChildCount() > 2) {
        const SceneObject& brood = *p.Child(2);
        for (const SceneObject* baby : brood.Children()) {
            for (const auto& c : baby->Components()) {
                const auto* col = dynamic_cast<const engine::Collider*>(c.get());
                if (!col) continue;
                float r = 0.05f;
                if (const auto* s = dynamic_cast<const engine::SphereCollider*>(col)) r = s->radius;
                if (const auto* b = dynamic_cast<const engine::BoxCollider*>(col)) {
                    r = std::max({b->size.x, b->size.y, b->size.z}) * 0.5f;
                }
                // A shown follower has scale 1 in its holder.
                const Vec3 at = brood.LocalPosition() +
                                brood.LocalScale() * (baby->LocalPosition() + col->center);
                const Vec3 half = brood.LocalScale() * r;
                shape.body.Add((at - half) * scale);
                shape.body.Add((at + half) * scale);
            }
        }
    }
    return shape;
}

struct Danger {
    Box box;
    const SceneObject* item;
};

struct Thing {
    Box box;
    const SceneObject* item;
    int group;  // 0 to 2 in a food layout, -1 in an obstacle layout
};

// Everything one layout holds, sorted by what the rules need.
struct LayoutContents {
    std::vector<Danger> dangers;
    std::vector<Thing> food1, food2, fever, deathZones;
    std::vector<std::pair<const FoodMan*, int>> foodMen;  // with their group
    std::vector<Thing> resetObjects;
    double difficulty = 0;
};

bool IsDanger(const SceneObject& o) {
    if (o.Tag() == "Obstacle" || o.Tag() == "Rock") return true;
    if (o.GetComponent<FoodMan>()) return true;
    const auto* k = o.GetComponent<KillerMan>();
    return k && k->myType == KillerMan::Type::Check;
}

// The collider's box over all the motion its object (or an object above it, up to the item)
// will make.
Box SweptBox(const engine::Collider& col, const SceneObject& item) {
    Box box = WorldBox(col);
    for (const SceneObject* a = &col.Object(); a; a = a->Parent()) {
        if (const auto* swing = a->GetComponent<OtherTween>()) {
            const Vec3 local = swing->targetPos - a->LocalPosition();
            box = box.Swept(a->Parent() ? a->Parent()->TransformVector(local) : local);
        }
        if (const SceneObject* parent = a->Parent()) {
            if (parent->GetComponent<ObstacleCar>() && parent->Child(0) == a) {
                box = box.Swept(Vec3(a->Position().x < 0 ? 30.0f : -30.0f, 0, 0));
            }
            const auto* man = parent->GetComponent<ObstacleMan>();
            if (man && man->myType == ObstacleMan::Type::Golf && parent->ChildCount() > 2 &&
                parent->Child(2) == a) {
                box.min.z = -Box::kFar;
            }
        }
        if (a == &item) break;
    }
    return box;
}

double Weight(const SceneObject& item) {
    double weight = 0;
    std::vector<const SceneObject*> stack{&item};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        if (const auto* man = o->GetComponent<ObstacleMan>()) {
            weight = std::max(weight, man->myType == ObstacleMan::Type::Golf     ? 2.0
                                      : man->myType == ObstacleMan::Type::Hammer ? 1.5
                                                                                 : 1.0);
        }
        if (o->GetComponent<ObstacleCar>()) weight = std::max(weight, 2.0);
        if (o->GetComponent<ObstacleRock>()) weight = std::max(weight, 1.5);
        if (const auto* k = o->GetComponent<KillerMan>();
            k && k->myType == KillerMan::Type::Killer) {
            weight = std::max(weight, 2.5);
        }
        if (o->GetComponent<OtherTween>() && IsDanger(*o)) weight = std::max(weight, 2.0);
        if (IsDanger(*o)) weight = std::max(weight, 1.0);
        for (const SceneObject* child : o->Children()) stack.push_back(child);
    }
    return weight;
}

void Collect(const SceneObject& item, int group, double difficultyUntilZ, LayoutContents& out) {
    if (item.Position().z < difficultyUntilZ && group < 0) out.difficulty += Weight(item);
    if (const auto* man = item.GetComponent<FoodMan>()) out.foodMen.emplace_back(man, group);
    std::vector<const SceneObject*> stack{&item};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        for (const auto& c : o->Components()) {
            const auto* col = dynamic_cast<const engine::Collider*>(c.get());
            if (!col || !col->Enabled()) continue;
            if (IsDanger(*o)) out.dangers.push_back({SweptBox(*col, item), &item});
            const Thing thing{WorldBox(*col), &item, group};
            if (o->Tag() == "Food1") out.food1.push_back(thing);
            if (o->Tag() == "Food2") out.food2.push_back(thing);
            if (o->Tag() == "FeverAnt") out.fever.push_back(thing);
            if (o->Tag() == "DeathZone") out.deathZones.push_back(thing);
            if (o->GetComponent<ResetObj>()) out.resetObjects.push_back(thing);
        }
        // Inactive parts (effects, hidden pieces) make no contacts when the stage starts.
        for (const SceneObject* child : o->Children()) {
            if (child->ActiveSelf()) stack.push_back(child);
        }
    }
}

// ---- lanes ------------------------------------------------------------------------------

struct LaneResult {
    int best = -1;         // most food collected, -1 when no way through
    double blockedAt = 0;  // where the way ends, when it does
    std::vector<const SceneObject*> blockers;
};

struct LaneQuery {
    const std::vector<Danger>* dangers;
    const std::vector<Thing>* food;
    AntShape ant;
    float limit;
    double zStart, zEnd;
    std::optional<float> startX;
    double dz, dx;
};

LaneResult Lane(const LaneQuery& q) {
    struct Block {
        double zLo, zHi, xLo, xHi;
        const SceneObject* item;
    };
    std::vector<Block> blocks;
    for (const Danger& d : *q.dangers) {
        const Block b{d.box.min.z - q.ant.body.max.z, d.box.max.z - q.ant.body.min.z,
                      d.box.min.x - q.ant.body.max.x, d.box.max.x - q.ant.body.min.x, d.item};
        if (b.zHi > q.zStart && b.zLo < q.zEnd) blocks.push_back(b);
    }
    const int nx = int(std::floor(2 * q.limit / q.dx)) + 1;
    const int nz = int(std::ceil((q.zEnd - q.zStart) / q.dz)) + 1;
    auto xAt = [&](int i) { return -q.limit + i * q.dx; };
    std::map<int, std::vector<const Thing*>> foodAt;
    for (const Thing& f : *q.food) {
        const int step =
            std::max(0, int(std::ceil((f.box.min.z - q.ant.pick.max.z - q.zStart) / q.dz)));
        if (step < nz) foodAt[step].push_back(&f);
    }
    std::vector<int> cur(size_t(nx), -1), next(size_t(nx), -1);
    if (q.startX) {
        cur[size_t(std::clamp(int(std::lround((*q.startX + q.limit) / q.dx)), 0, nx - 1))] = 0;
    } else {
        std::fill(cur.begin(), cur.end(), 0);
    }
    LaneResult result;
    for (int j = 0; j < nz; ++j) {
        const double z = q.zStart + j * q.dz;
        if (j > 0) {
            for (int i = 0; i < nx; ++i) {
                int best = cur[size_t(i)];
                if (i > 0) best = std::max(best, cur[size_t(i - 1)]);
                if (i + 1 < nx) best = std::max(best, cur[size_t(i + 1)]);
                next[size_t(i)] = best;
            }
            std::swap(cur, next);
        }
        std::vector<const SceneObject*> here;
        for (const Block& b : blocks) {
            if (!(b.zLo < z && z < b.zHi)) continue;
            here.push_back(b.item);
            for (int i = 0; i < nx; ++i) {
                if (b.xLo < xAt(i) && xAt(i) < b.xHi) cur[size_t(i)] = -1;
            }
        }
        if (auto it = foodAt.find(j); it != foodAt.end()) {
            for (const Thing* f : it->second) {
                const double lo = f->box.min.x - q.ant.pick.max.x;
                const double hi = f->box.max.x - q.ant.pick.min.x;
                for (int i = 0; i < nx; ++i) {
                    if (cur[size_t(i)] >= 0 && lo <= xAt(i) && xAt(i) <= hi) ++cur[size_t(i)];
                }
            }
        }
        bool open = false;
        for (int v : cur) open = open || v >= 0;
        if (!open) {
            result.blockedAt = z;
            result.blockers = here;
            return result;
        }
    }
    result.best = *std::max_element(cur.begin(), cur.end());
    return result;
}

// ---- the checks -------------------------------------------------------------------------

class LayoutChecker {
  public:
    LayoutChecker(const LoadedScene& loaded, const GameSource& game, Problems& problems,
                  std::vector<std::string>* report)
        : loaded_(loaded), game_(game), problems_(problems), report_(report) {}

    void Run() {
        std::vector<FoodManager*> food;
        std::vector<ObstacleManager*> obstacles;
        std::vector<PlayerController*> players;
        loaded_.scene->FindComponents(food);
        loaded_.scene->FindComponents(obstacles);
        loaded_.scene->FindComponents(players);
        // The structure rules report missing managers; without them there is nothing to play.
        if (food.size() != 1 || obstacles.size() != 1 || players.size() != 1) return;
        player_ = players.front();
        if (player_->Object().ChildCount() < 3 || !player_->goldSet) return;
        if (!FindEndLine()) return;
        ant_[0] = ShapeAt(*player_, player_->Object().LocalScale().x);
        ant_[1] = ShapeAt(*player_, kLevelScale2);
        ant_[2] = ShapeAt(*player_, kLevelScale3);
        EndLineDepth();

        const SceneObject& foodSet = food.front()->Object();
        const SceneObject& obstacleSet = obstacles.front()->Object();
        const int layouts = std::min(foodSet.ChildCount(), obstacleSet.ChildCount());
        double lastDifficulty = -1;
        for (int k = 0; k < layouts; ++k) {
            const SceneObject& foodLayout = *foodSet.Child(k);
            const SceneObject& obstacleLayout = *obstacleSet.Child(k);
            if (foodLayout.ChildCount() != 3) continue;  // reported by the structure rules
            LayoutContents contents;
            for (int g = 0; g < 3; ++g) {
                for (const SceneObject* item : foodLayout.Child(g)->Children()) {
                    Collect(*item, g, Section(3).start, contents);
                }
            }
            for (const SceneObject* item : obstacleLayout.Children()) {
                Collect(*item, -1, Section(3).start, contents);
            }
            layout_ = &foodLayout;
            layoutName_ = "layout " + std::to_string(k);
            CheckLayout(contents);
            if (contents.difficulty + 1e-9 < lastDifficulty) {
                Report(layoutName_ + " is easier than the layout before it (difficulty " +
                       Num(contents.difficulty) + " after " + Num(lastDifficulty) +
                       "): difficulty must rise with the layout index");
            }
            lastDifficulty = contents.difficulty;
            if (report_) {
                int gold = 0;
                for (const auto& [man, group] : contents.foodMen) gold += man->goldCnt;
                report_->push_back(
                    layoutName_ + ": Food1 " + std::to_string(contents.food1.size()) + " (" +
                    std::to_string(reach_[0]) + " reachable), Food2 " +
                    std::to_string(contents.food2.size()) + " (" + std::to_string(reach_[1]) +
                    " reachable), food men " + std::to_string(contents.foodMen.size()) + " with " +
                    std::to_string(gold) + " gold, difficulty " + Num(contents.difficulty));
            }
        }
    }

  private:
    const scenebuild::Section& Section(int level) const {
        return game_.sections[size_t(level - 1)];
    }

    void Report(const std::string& what) { problems_.AddAt(loaded_.Origin(*layout_), what); }
    void Report(const SceneObject& item, const std::string& what) {
        problems_.AddAt(loaded_.Origin(item), what);
    }

    bool FindEndLine() {
        std::vector<const SceneObject*> stack(loaded_.scene->Roots().begin(),
                                              loaded_.scene->Roots().end());
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (o->Tag() == "EndLine") {
                if (const auto* col = o->GetComponent<engine::BoxCollider>()) {
                    endLine_ = o;
                    endBox_ = WorldBox(*col);
                    return true;
                }
                problems_.AddAt(loaded_.Origin(*o), "the end line needs a trigger BoxCollider");
                return false;
            }
            for (const SceneObject* child : o->Children()) stack.push_back(child);
        }
        return false;
    }

    void EndLineDepth() {
        // An ant that hit an obstacle has its collider off for up to 0.35 s; it must still be
        // inside the line when it comes back on. A giant ant must not step over it either.
        const double needed = std::max(kColliderOff * kTopSpeed[1], 2 * kTopSpeed[2] / 60.0f) +
                              (ant_[1].body.max.z - ant_[1].body.min.z);
        const double depth = endBox_.max.z - endBox_.min.z;
        if (depth < needed) {
            problems_.AddAt(loaded_.Origin(*endLine_),
                            "the end line's trigger is " + Num(depth) +
                                " deep; it must be at least " + Num(needed) +
                                " so that an ant whose collider is off for " + Num(kColliderOff) +
                                " s at " + Num(kTopSpeed[1]) + " units a second still enters it");
        }
        const double half = kLimit[2] + ant_[2].body.max.x;
        if (endBox_.min.x > -half || endBox_.max.x < half) {
            problems_.AddAt(
                loaded_.Origin(*endLine_),
                "the end line's trigger must reach across the giant ant's road, x from " +
                    Num(-half) + " to " + Num(half));
        }
    }

    void CheckLayout(LayoutContents& c) {
        const double endZ = endBox_.min.z;
        auto byZ = [](const Thing& a, const Thing& b) { return a.box.min.z < b.box.min.z; };
        std::sort(c.food1.begin(), c.food1.end(), byZ);
        std::sort(c.food2.begin(), c.food2.end(), byZ);
        std::sort(c.deathZones.begin(), c.deathZones.end(), byZ);

        // Where things belong.
        auto place = [&](const std::vector<Thing>& things, int group, int level, const char* what) {
            for (const Thing& t : things) {
                if (t.group != group) {
                    Report(*t.item, std::string(what) + " belongs in group " +
                                        std::to_string(group) + " of its food layout (the " +
                                        Section(level).key + " section)");
                }
                const double z = t.item->Position().z;
                const double lo =
                    level == 1 ? player_->Object().Position().z : Section(level).start;
                const double hi = level == 3 ? endZ : Section(level + 1).start;
                if (z < lo || z > hi) {
                    Report(*t.item, std::string(what) + " at z " + Num(z) + " lies outside the " +
                                        Section(level).key + " section (z " + Num(lo) + " to " +
                                        Num(hi) + ")");
                }
            }
        };
        place(c.food1, 0, 1, "a \"Food1\"");
        place(c.food2, 1, 2, "a \"Food2\"");
        place(c.fever, 0, 1,
              "a fever ant (fever sets the speed to 3.5 at any level, so only "
              "level-1 sections may hold one)");
        place(c.deathZones, 2, 3, "a death zone");
        for (const auto& [man, group] : c.foodMen) {
            if (group != 2) {
                Report(man->Object(),
                       "a food man belongs in group 2 of its food layout (the "
                       "level3 section): it fells any ant below level 3");
            }
        }

        // The first merge: the earliest the 30th "Food1" can be eaten.
        const double front1 = ant_[0].pick.max.z;
        const double z30 =
            c.food1.size() >= size_t(kBrood) ? c.food1[kBrood - 1].box.min.z - front1 : Box::kFar;
        const double grownLength = ant_[1].pick.max.z - ant_[1].pick.min.z;
        for (const Thing& f : c.fever) {
            if (f.box.max.z >= z30 - grownLength) {
                Report(*f.item, "a fever ant must come before the 30th \"Food1\" (at z " +
                                    Num(z30 + front1) +
                                    "): an ant that has grown to level 2 could take it "
                                    "and slow down to 3.5");
            }
        }
        const double tail = std::max(-ant_[0].body.min.z, -ant_[1].pick.min.z);
        const double level2 = Section(2).start;
        // What the small ant can touch: its road and its brood beside it.
        const double reach1 = kLimit[0] + std::max(ant_[0].body.max.x, -ant_[0].body.min.x);
        for (const Danger& d : c.dangers) {
            if (d.box.min.z >= level2 || d.box.max.z < player_->Object().Position().z) continue;
            if (d.box.max.x <= -reach1 || d.box.min.x >= reach1) continue;
            if (d.box.max.z > z30 - tail) {
                Report(*d.item,
                       "a level-1 obstacle must end before the ant can merge (it may eat "
                       "its 30th \"Food1\" at z " +
                           Num(z30 + front1) +
                           "): a freshly grown "
                           "ant has no followers and dies on it");
            }
        }

        // The second section starts once the growth is over.
        const double lastFood1 = c.food1.empty() ? Section(1).start : c.food1.back().box.max.z;
        const double growth1 =
            kGrowthWait * kTopSpeed[0] + kGrowthTween * kTopSpeed[1] + ant_[1].body.max.z;
        for (const Danger& d : c.dangers) {
            // Golf balls fly the whole road back; their lanes are the lane check's concern.
            const double z = d.item->Position().z;
            if (z < level2 || z >= Section(3).start || d.box.min.z <= -Box::kFar / 2) continue;
            if (d.box.min.z < lastFood1 + growth1) {
                Report(*d.item, "a level-2 obstacle must start at least " + Num(growth1) +
                                    " after the last \"Food1\" (z " + Num(lastFood1) +
                                    "), when the growth to level 2 is over");
            }
        }

        // Lanes and food, level 1 then level 2.
        const double firstDeathZone =
            c.deathZones.empty() ? Section(3).start : c.deathZones.front().box.min.z;
        Reach(c, c.food1, 1, player_->Object().Position().z, level2, player_->Object().Position().x,
              0.02, 0.01, "\"Food1\"");
        Reach(c, c.food2, 2, level2, firstDeathZone, std::nullopt, 0.5, 0.25, "\"Food2\"");

        // The death zone waits after the last "Food2", across the road of a level-2 ant, with
        // food men within its reach.
        const double lastFood2 = c.food2.empty() ? level2 : c.food2.back().box.max.z;
        if (c.deathZones.empty()) {
            Report(layoutName_ +
                   " has no death zone after its level-2 section: an ant that did "
                   "not grow to level 3 must meet the food men");
        }
        for (const Thing& zone : c.deathZones) {
            const double half = kLimit[1] + ant_[1].body.max.x;
            if (zone.box.min.x > -half || zone.box.max.x < half) {
                Report(*zone.item, "a death zone must reach across the level-2 road, x from " +
                                       Num(-half) + " to " + Num(half));
            }
            if (zone.box.min.z <= lastFood2) {
                Report(*zone.item, "a death zone must come after the last \"Food2\" (z " +
                                       Num(lastFood2) + "), or it catches an ant still growing");
            }
            bool reaches = false;
            for (const auto& [man, group] : c.foodMen) {
                reaches = reaches ||
                          std::fabs(man->Object().Position().z - zone.box.min.z) <= kDeathZoneReach;
            }
            if (!reaches) {
                Report(*zone.item, "no food man stands within " + Num(kDeathZoneReach) +
                                       " of the death zone, so it sends no one");
            }
        }

        // Food men: where a giant ant meets them before the end line, and no more gold than
        // the ant can carry.
        const double giant = lastFood2 + kGrowthWait * kTopSpeed[1] + kGrowthTween * kTopSpeed[2];
        int gold = 0;
        for (const auto& [man, group] : c.foodMen) {
            const SceneObject& o = man->Object();
            gold += man->goldCnt;
            const Vec3 at = o.Position();
            if (!c.deathZones.empty() && at.z <= c.deathZones.front().box.max.z) {
                Report(o, "a food man must stand after the death zone (z " +
                              Num(c.deathZones.front().box.max.z) + ")");
            }
            if (std::fabs(at.x) > kManBounce) {
                Report(o, "a food man must stand within x " + Num(-kManBounce) + " to " +
                              Num(kManBounce) + ", where the giant ant runs, it is at " +
                              Num(at.x));
            }
            const double ahead = std::max(0.0, at.z - giant);
            const double caught =
                at.z + kRunAwayPerSecond * ahead / (kTopSpeed[2] - kRunAwayPerSecond);
            if (caught > endZ - kCatchMargin) {
                Report(o, "a food man at z " + Num(at.z) +
                              " runs away as the ant becomes giant "
                              "(at z " +
                              Num(giant) + " at the latest) and is caught only at z " +
                              Num(caught) + ", too close to the end line (z " + Num(endZ) + ")");
            }
        }
        const int pieces = player_->goldSet->ChildCount();
        if (gold > pieces) {
            Report(layoutName_ + "'s food men carry " + std::to_string(gold) +
                   " gold, more than the " + std::to_string(pieces) +
                   " gold pieces the ant can carry");
        }
        if (gold < 1) Report(layoutName_ + " has no gold: its food men carry none");

        // Nothing of the current level within a second of the end line.
        for (const Thing& f : c.food1) {
            if (f.box.max.z > endZ - kTopSpeed[0]) {
                Report(*f.item, "a \"Food1\" lies within one second of running (" +
                                    Num(kTopSpeed[0]) + ") before the end line");
            }
        }
        for (const Thing& f : c.food2) {
            if (f.box.max.z > endZ - kTopSpeed[1]) {
                Report(*f.item, "a \"Food2\" lies within one second of running (" +
                                    Num(kTopSpeed[1]) + ") before the end line");
            }
        }

        // Road objects knocked out by obstacles must not start inside one.
        for (const Thing& r : c.resetObjects) {
            for (const Danger& d : c.dangers) {
                if (d.item != r.item && r.box.OverlapsXZ(WorldBox(*FirstCollider(*d.item)))) {
                    Report(*r.item,
                           "this ResetObj starts inside an obstacle and is knocked out at once");
                    break;
                }
            }
        }
    }

    static const engine::Collider* FirstCollider(const SceneObject& item) {
        std::vector<const SceneObject*> stack{&item};
        while (!stack.empty()) {
            const SceneObject* o = stack.back();
            stack.pop_back();
            if (IsDanger(*o)) {
                if (const auto* c = o->GetComponent<engine::Collider>()) return c;
            }
            for (const SceneObject* child : o->Children()) stack.push_back(child);
        }
        static engine::BoxCollider none;
        return &none;
    }

    void Reach(const LayoutContents& c, const std::vector<Thing>& food, int level, double zStart,
               double zEnd, std::optional<float> startX, double dz, double dx, const char* what) {
        LaneQuery q{
            &c.dangers, &food, ant_[size_t(level - 1)], kLimit[level - 1], zStart, zEnd, startX,
            dz,         dx};
        const LaneResult r = Lane(q);
        reach_[level - 1] = r.best;
        if (r.best < 0) {
            std::string blockers;
            for (const SceneObject* b : r.blockers) {
                blockers +=
                    (blockers.empty() ? "" : ", ") + b->Name() + " (" + loaded_.Origin(*b) + ")";
            }
            Report(layoutName_ + ": there is no lane for a level-" + std::to_string(level) +
                   " ant with its brood past z " + Num(r.blockedAt) +
                   (blockers.empty() ? "" : "; it is closed by " + blockers));
        } else if (r.best < kBrood) {
            Report(layoutName_ + ": an ant keeping clear of the obstacles can eat at most " +
                   std::to_string(r.best) + " " + what + " in the level-" + std::to_string(level) +
                   " section; it needs " + std::to_string(kBrood) + " to merge");
        }
    }

    const LoadedScene& loaded_;
    const GameSource& game_;
    Problems& problems_;
    std::vector<std::string>* report_;
    int reach_[2] = {0, 0};
    const PlayerController* player_ = nullptr;
    const SceneObject* endLine_ = nullptr;
    Box endBox_;
    AntShape ant_[3];
    const SceneObject* layout_ = nullptr;
    std::string layoutName_;
};

}  // namespace

void CheckLayoutRules(const LoadedScene& loaded, const GameSource& game, Problems& problems,
                      std::vector<std::string>* report) {
    LayoutChecker(loaded, game, problems, report).Run();
}

}  // namespace scenebuild
