/*
 * Boots the headless game at one fixed layout and drives it to a crowded frame for benchmarks to
 * time. The boot step writes the stage numbers to the settings store and must come first, since
 * the second step needs the running scene. That step lets the session play until the ant is giant,
 * then stages the rest by direct calls on the scene's managers and counts what is on screen. Both
 * return false on failure, with the reason in the error string.
 */
#include "bench/game/heavy_moment.hpp"

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/settings/settings.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/worker_manager.hpp"

namespace bench {
namespace {

// Finds the layout by its child position under the obstacle manager; without a manager or such a
// child the list is empty.
template <class T>
std::vector<T*> InLayout(int layout) {
    std::vector<T*> out;
    const ObstacleManager* obstacles = ObstacleManager::instance.Get();
    if (!obstacles) return out;
    if (engine::SceneObject* l = obstacles->Object().Child(layout)) l->GetComponentsInChildren(out);
    return out;
}

}  // namespace

bool BootAtHeavyLayout(bot::HeadlessGame& game, std::string& error) {
    auto& store = game.GetEngine().GetService<engine::Settings>().store();
    store.SetInt("StageLevel", kHeavyLayout);
    store.SetInt("FBStageLevel", kHeavyLayout + 1);
    return game.Boot(error);
}

// The counts are added to `m`, so the caller passes it zeroed.
bool ReachHeavyMoment(bot::HeadlessGame& game, bot::Session& session, HeavyMoment& m,
                      std::string& error) {
    PlayerController* player = PlayerController::instance.Get();
    std::vector<FoodMan*> men;
    // If the layout is not found, `men` stays empty, the giant test never holds and the run ends
    // in the error below.
    if (engine::SceneObject* layouts = game.GetEngine().FindObject("Food Layouts")) {
        if (engine::SceneObject* l = layouts->Child(kHeavyLayout)) l->GetComponentsInChildren(men);
    }
    // Giant, the growth over (the food men run from the moment it ends).
    auto giant = [&] {
        if (player->antLevel != 3 || engine::Time::Scale() != 1.0f) return false;
        for (const FoodMan* man : men) {
            if (man->isRun) return true;
        }
        return false;
    };
    if (!session.RunUntil(giant, 60 * 60)) {
        error = "the ant did not grow giant";
        return false;
    }
    // The golfers swing at once: their balls fly 1.4 s later.
    for (ObstacleMan* man : InLayout<ObstacleMan>(kHeavyLayout)) {
        if (man->myType != ObstacleMan::Type::Golf) continue;
        man->delay = 0;
        man->MoveObstacleMan();
    }
    // A condition that never holds runs the full 90 frames: 1.5 s at 60 a second, just past the
    // 1.4 s.
    session.RunUntil([] { return false; }, 90);

    // All 30 dead ants shown where the ant is, and 20 workers sent to the rocks' pieces.
    DeathAntSpawner* dead = DeathAntSpawner::instance.Get();
    WorkerManager* workers = WorkerManager::instance.Get();
    if (!dead || !workers) {
        error = "no dead-ant spawner or worker manager";
        return false;
    }
    for (int i = 0; i < DeathAntSpawner::kPoolSize; ++i) dead->FoodSpawnAnt(&player->Object());
    std::vector<engine::SceneObject*> pieces;
    for (ObstacleRock* rock : InLayout<ObstacleRock>(kHeavyLayout)) {
        for (engine::SceneObject* piece : rock->Object().Children()) pieces.push_back(piece);
    }
    if (pieces.empty()) {
        error = "no rock pieces in the layout";
        return false;
    }
    // Workers share pieces in turn: with 20 workers and 8 pieces, the first four pieces get three
    // each and the others two.
    for (int i = 0; i < WorkerManager::kPoolSize; ++i) {
        workers->OnWork(player->Object().Position(), pieces[i % pieces.size()]);
    }
    game.Runner().RunFrames(1);

    for (const FoodMan* man : men) {
        m.foodMen += man->Object().ActiveInHierarchy();
        m.running += man->isRun && man->Object().ActiveInHierarchy();
    }
    for (const auto& w : workers->workers) m.workers += w && w->Object().ActiveInHierarchy();
    for (ObstacleMan* man : InLayout<ObstacleMan>(kHeavyLayout)) {
        m.balls += man->myType == ObstacleMan::Type::Golf && man->golfTw[0].IsPlaying();
    }
    for (const engine::SceneObject* ant : dead->Object().Children())
        m.deadAnts += ant->ActiveSelf();
    return true;
}

}  // namespace bench
