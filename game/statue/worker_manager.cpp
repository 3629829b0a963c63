/*
 * Clones the worker template into a fixed pool at creation, then lends the ants out in turn.
 * OnWork sizes, places and activates the next ant before handing it the rock through CleanRoad.
 */
#include "game/statue/worker_manager.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "game/run/player_controller.hpp"
#include "game/statue/ant_worker.hpp"

void WorkerManager::OnCreate() {
    if (!instance) instance = this;
    if (!worker) {
        report_.Error("worker is not set; rocks will not be cleared");
        return;
    }
    const AntWorker* prototype = worker->GetComponent<AntWorker>();
    if (!prototype) {
        report_.Error("the worker template " + worker->Path() +
                      " has no AntWorker; rocks will not be cleared");
        return;
    }
    // Only reported: unlike the two checks above, this one does not stop the pool from being
    // built.
    if (!prototype->myRock || prototype->myRock->ChildCount() < 2) {
        report_.Error("the worker template " + worker->Path() +
                      " needs myRock with its two stones as children 0 and 1");
    }
    // The template is expected to be inactive, so the pool waits hidden at the origin.
    for (engine::Ref<AntWorker>& slot : workers) {
        engine::SceneObject* copy =
            engine::Instantiate(*worker, engine::Vec3(0.0f), engine::Quat(1, 0, 0, 0), &Object());
        slot = copy->GetComponent<AntWorker>();
    }
}

void WorkerManager::OnWork(engine::Vec3 babyPos, engine::SceneObject* rockTr) {
    // Ants are reused in order without asking whether they are finished: the 20th call leaves cnt
    // at 20, and the 21st takes ant 0 again.
    if (cnt >= kPoolSize) cnt = 0;
    AntWorker* next =
        report_.Need(workers[cnt], "no worker ants in the pool; rock pieces stay on the road");
    // cnt stays put on this path, so an empty slot is tried again by the next call.
    if (!next) return;
    engine::SceneObject& ant = next->Object();
    if (PlayerController* player =
            report_.Need(PlayerController::instance,
                         "no PlayerController instance; workers keep their own size")) {
        ant.SetLocalScale(player->Object().LocalScale());
    }
    ant.SetPosition(babyPos);
    ant.SetActive(true);
    next->CleanRoad(rockTr);
    ++cnt;
}
