/*
 * Registers the five statue-building behaviours with the engine, each under a string name,
 * together with the fields and operations reachable by name. RegisterStatueTypes makes one chained
 * call for each type, and the types do not depend on one another's registration.
 */
#include "game/statue/statue_types.hpp"

#include "engine/core/registry.hpp"
#include "game/statue/ant_worker.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/statue_set.hpp"
#include "game/statue/stone_size.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"

void RegisterStatueTypes() {
    // BrickOrder and GetStackCnt answer values and OnWork takes a point: the player calls
    // them in code.
    engine::RegisterComponent<StatueManager>("StatueManager")
        .Field("kingTemp", &StatueManager::kingTemp)
        .Operation("BuildComplete", &StatueManager::BuildComplete)
        .Operation("SaveStatueOrder", &StatueManager::SaveStatueOrder)
        .Operation("ChangeStatue", &StatueManager::ChangeStatue)
        .Operation("ResetStatue", &StatueManager::ResetStatue);

    // Registered without fields, because brickScale is measured from the children on the first
    // frame.
    engine::RegisterComponent<StatueSet>("StatueSet");

    engine::RegisterComponent<TestJump>("TestJump")
        .Field("effect", &TestJump::effect)
        .Operation("StackBrick", &TestJump::StackBrick);

    // Only the template is exposed; WorkerManager fills its pool from it in OnCreate and starts
    // its counter at 0.
    engine::RegisterComponent<WorkerManager>("WorkerManager")
        .Field("worker", &WorkerManager::worker);

    engine::RegisterComponent<AntWorker>("AntWorker")
        .Field("myRock", &AntWorker::myRock)
        .Operation("CleanRoad", &AntWorker::CleanRoad);

    engine::RegisterComponent<StoneSize>("StoneSize").Field("myNum", &StoneSize::myNum);
}
