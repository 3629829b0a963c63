#include "game/statue/worker_manager.hpp"

#include <string>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "game/actors/reach.hpp"
#include "game/run/player_controller.hpp"
#include "game/statue/ant_worker.hpp"

namespace {

constexpr const char* kType = "WorkerManager";

}  // namespace

void WorkerManager::OnCreate() {
    if (!instance) instance = this;
    if (!worker) {
        LayoutError(*this, kType, "worker is not set; rocks will not be cleared");
        return;
    }
    const AntWorker* prototype = worker->GetComponent<AntWorker>();
    if (!prototype) {
        LayoutError(*this, kType,
                    "the worker template " + worker->Path() +
                        " has no AntWorker; rocks will not be cleared");
        return;
    }
    if (!prototype->myRock || prototype->myRock->ChildCount() < 2) {
        LayoutError(*this, kType,
                    "the worker template " + worker->Path() +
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
    if (cnt >= kPoolSize) cnt = 0;
    AntWorker* next = workers[cnt].Get();
    if (!next) {
        if (!reportedNoWorkers_) {
            reportedNoWorkers_ = true;
            engine::Log::Error(std::string(kType) + " on " + Object().Path() +
                               ": no worker ants in the pool; rock pieces stay on the road");
        }
        return;
    }
    engine::SceneObject& ant = next->Object();
    if (PlayerController* player =
            Reach(PlayerController::instance, reportedNoPlayer_, *this, kType, "PlayerController",
                  "workers keep their own size")) {
        ant.SetLocalScale(player->Object().LocalScale());
    }
    ant.SetPosition(babyPos);
    ant.SetActive(true);
    next->CleanRoad(rockTr);
    ++cnt;
}
