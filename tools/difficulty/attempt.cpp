#include "tools/difficulty/attempt.hpp"

#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/settings/settings.hpp"
#include "game/actors/food_man.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/bot/scene_view.hpp"
#include "tools/bot/session.hpp"

namespace difficulty {
namespace {

// A run that neither fails nor clears in twenty minutes of game time is broken. (An ant that
// never grows crawls the whole road at its start speed: about sixteen minutes.)
constexpr int kMaxFrames = 60 * 60 * 20;
// A thing further than this from the ant (in units of its size) did not fell it.
constexpr float kCauseReach = 6;
// An ant that has not got this far on in this many frames is stuck.
constexpr float kProgress = 1;
constexpr int kStuckFrames = 60 * 10;

int GoldUnder(const engine::SceneObject& object) {
    int gold = 0;
    if (const auto* man = object.GetComponent<FoodMan>()) gold += man->goldCnt;
    for (const engine::SceneObject* child : object.Children()) gold += GoldUnder(*child);
    return gold;
}

// The gold of every food man of the layout, those shown only once the ant grows included.
int GoldOfLayout(int layout) {
    int gold = 0;
    for (const engine::Component* manager :
         {static_cast<const engine::Component*>(FoodManager::instance.Get()),
          static_cast<const engine::Component*>(ObstacleManager::instance.Get())}) {
        if (!manager) continue;
        const auto& layouts = manager->Object().Children();
        if (layout < static_cast<int>(layouts.size())) gold += GoldUnder(*layouts[layout]);
    }
    return gold;
}

// The name a designer knows an actor by: the nearest of its objects named "<kind> <number>"
// ("Walker 2" is a "Walker"), else its own object's name.
std::string ActorName(const engine::SceneObject& object) {
    for (const engine::SceneObject* o = &object; o; o = o->Parent()) {
        const std::string& name = o->Name();
        const size_t space = name.find_last_of(' ');
        if (space == std::string::npos || space + 1 == name.size()) continue;
        bool number = true;
        for (size_t i = space + 1; i < name.size(); ++i)
            number = number && std::isdigit(static_cast<unsigned char>(name[i]));
        if (number) return name.substr(0, space);
    }
    return object.Name();
}

// What felled the ant: the nearest obstacle or food man to it (or to its last follower,
// which fell in its place) at the frame it died.
std::string CauseOfDeath(const bot::PlayerState& player) {
    bot::SceneView view;
    view.SetHorizonFrames(10);
    if (!view.Read(true)) return "unknown";
    float nearest = std::numeric_limits<float>::max();
    std::string actor = "unknown";
    const float reach = kCauseReach * std::max(1.0f, player.scale);
    for (const bot::Thing& thing : view.Things()) {
        if (thing.kind != bot::ThingKind::Obstacle && thing.kind != bot::ThingKind::FoodMan)
            continue;
        const engine::Vec3 gap = thing.centre - player.position;
        const float distance = std::sqrt(gap.x * gap.x + gap.z * gap.z);
        if (distance > reach + player.swarmBack || distance >= nearest) continue;
        const auto* collider =
            dynamic_cast<const engine::Collider*>(engine::ObjectTable::Resolve(thing.id));
        if (!collider) continue;
        nearest = distance;
        actor = ActorName(collider->Object());
    }
    return actor;
}

class AttemptWatch {
  public:
    AttemptWatch(engine::Engine& e, AttemptResult& out) : e_(e), out_(out) {}

    // After each frame; false once the attempt is over.
    bool Observe(bot::Session& session) {
        auto* player = e_.FindComponent<PlayerController>();
        if (!player) return true;
        const int level = player->antLevel;
        if (level > level_) EndSection(level_, true);
        if (!player->isLive && !dead_) {
            dead_ = true;
            EndSection(level);
            const bot::PlayerState& seen = session.GetBot().View().Player();
            out_.death = Death{player->Object().Position().z, CauseOfDeath(seen)};
        }
        if (player->isEnd && !ended_) {
            ended_ = true;
            EndSection(level);
            out_.goldTaken = player->goldCnt;
        }
        level_ = level;
        followers_ = bot::ShownFollowers(*player);
        if (Stuck(*player, session)) return false;
        const auto& moments = session.GetTimeline().Moments();
        for (; seen_ < moments.size(); ++seen_) {
            const bot::Moment& m = moments[seen_];
            if (m.kind == bot::MomentKind::Fail) return false;
            if (m.kind == bot::MomentKind::Cleared) {
                out_.cleared = true;
                return false;
            }
        }
        return true;
    }

  private:
    // An ant that runs but has not got on for a while is held by something (it would never
    // end the run): the attempt ends there as a failure, with the thing it is stuck at.
    bool Stuck(const PlayerController& player, bot::Session& session) {
        const float z = player.Object().Position().z;
        if (!player.isLive || player.isEnd || session.GetBot().RunStarts() == 0 ||
            z > progressZ_ + kProgress) {
            progressZ_ = z;
            stillFrames_ = 0;
            return false;
        }
        if (++stillFrames_ < kStuckFrames) return false;
        EndSection(level_);
        out_.stuck = true;
        out_.death = Death{z, CauseOfDeath(session.GetBot().View().Player())};
        return true;
    }

    // The followers the ant had as its section of `level` ended: a growth merges a full brood
    // (the last of it never shows); an end line or a death leaves those shown.
    void EndSection(int level, bool grown = false) {
        const int followers = grown ? PlayerController::kBroodSize : followers_;
        if (level == 1 && out_.followersLevel1 < 0) out_.followersLevel1 = followers;
        if (level == 2 && out_.followersLevel2 < 0) out_.followersLevel2 = followers;
    }

    engine::Engine& e_;
    AttemptResult& out_;
    int level_ = 1;
    int followers_ = 0;
    bool dead_ = false;
    bool ended_ = false;
    size_t seen_ = 0;  // moments of the timeline looked at
    float progressZ_ = 0;
    int stillFrames_ = 0;
};

}  // namespace

uint64_t GameSeed(const AttemptSpec& spec) {
    return 1000003ull * static_cast<uint64_t>(spec.layout + 1) + static_cast<uint64_t>(spec.run);
}

uint64_t NoiseSeed(const AttemptSpec& spec) {
    uint64_t seed = GameSeed(spec) * 31;
    for (const char* c = spec.profile.name; *c; ++c) seed = seed * 131 + static_cast<uint8_t>(*c);
    return seed;
}

bool PlayAttempt(const AttemptSpec& spec, AttemptResult& out, std::string& error) {
    out = AttemptResult{};
    out.spec = spec;
    bot::HeadlessGame game({.seed = GameSeed(spec)});
    engine::Engine& e = game.GetEngine();
    engine::SettingsStore& store = e.GetService<engine::Settings>().store();
    store.SetInt("StageLevel", spec.layout);
    store.SetInt("FBStageLevel", spec.layout + 1);
    if (!game.Boot(error)) return false;
    bot::Session session(game.Runner(), bot::OptionsFor(spec.profile, NoiseSeed(spec)));
    const engine::SceneObject* endLine = e.FindObject("End Line");
    const auto* player = e.FindComponent<PlayerController>();
    if (!endLine || !player) {
        error = "the game scene has no \"End Line\" or no player";
        return false;
    }
    out.startZ = player->Object().Position().z;
    out.roadLength = endLine->Position().z - out.startZ;
    out.goldAvailable = GoldOfLayout(spec.layout);

    AttemptWatch watch(e, out);
    const int64_t first = game.Runner().FramesRun();
    bool over = false;
    for (int i = 0; i < kMaxFrames && !over; ++i) {
        session.Frame();
        over = !watch.Observe(session);
    }
    out.frames = game.Runner().FramesRun() - first;
    if (!over) {
        error = "layout " + std::to_string(spec.layout) + ", " + spec.profile.name + " run " +
                std::to_string(spec.run) + ": the run neither failed nor cleared in " +
                std::to_string(kMaxFrames / 3600) + " minutes";
        return false;
    }
    return true;
}

}  // namespace difficulty
