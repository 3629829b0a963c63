// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/statue/ant_worker.hpp"
#include "game/statue/statue_manager.hpp"
#include "game/statue/statue_set.hpp"
#include "game/statue/statue_types.hpp"
#include "game/statue/stone_size.hpp"
#include "game/statue/test_jump.hpp"
#include "game/statue/worker_manager.hpp"

void AntWorker::CleanRoad(engine::SceneObject*) {}
// CleanRoad and this override are defined here without PickUp and HideStones, which neither body
// calls.
void AntWorker::OnDisable() {}
// Empty braces value-initialise the return type, which for a pointer means null, so callers have
// to test the brick before using it.
engine::SceneObject* StatueManager::BrickOrder() { return {}; }
// For an int the same braces give 0.
int StatueManager::GetStackCnt() { return {}; }
int StatueManager::GetGoldFillValue() const { return {}; }
void StatueManager::BuildComplete(bool) {}
void StatueManager::SaveStatueOrder() {}
void StatueManager::ChangeStatue() {}
void StatueManager::ResetStatue() {}
// A count of 0 agrees with the null from Statue: a loop up to the count never asks for one.
int StatueManager::StatueCount() const { return {}; }
engine::SceneObject* StatueManager::Statue(int) const { return {}; }
engine::SceneObject* StatueManager::CompletionEffect() const { return {}; }
void StatueManager::OnCreate() {}
void StatueManager::OnFirstFrame() {}
void StatueManager::FirstStatueSet() {}
void StatueManager::MoveKingBricksIntoFirstStatue() {}
void StatueSet::OnCreate() {}
void StatueSet::OnFirstFrame() {}
// Being empty, this body registers no component names.
void RegisterStatueTypes() {}
void TestJump::StackBrick(engine::SceneObject*) {}
void TestJump::OnFirstFrame() {}
// The position and object are ignored, so no worker is sent out from here.
void WorkerManager::OnWork(engine::Vec3, engine::SceneObject*) {}
void WorkerManager::OnCreate() {}
