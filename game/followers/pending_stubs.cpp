// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/followers/followers_types.hpp"
#include "game/followers/food_ant_set.hpp"

void BabyAnt::ParentDeath(bool) {}
void BabyAnt::OnCreate() {}
void BabyAnt::OnEnable() {}
void BabyAnt::OnDisable() {}
void BabyAnt::OnPhysicsStep() {}
void BabyAnt::OnTriggerEnter(engine::Collider&) {}
void BabyReset::ResetBaby() {}
void BabyReset::OnOffBaby(bool) {}
void BabyReset::OnCreate() {}
void BabyReset::OnFirstFrame() {}
void DeathAntSpawner::SpawnAnt(engine::SceneObject*) {}
void DeathAntSpawner::FoodSpawnAnt(engine::SceneObject*) {}
void DeathAntSpawner::SizeLevelUp() {}
void DeathAntSpawner::ResetDeathAnt() {}
void DeathAntSpawner::OnCreate() {}
void DeathAntSpawner::OnFirstFrame() {}
void DeathAntSpawner::Place(engine::SceneObject&) {}
void RegisterFollowersTypes() {}
void FoodAntSet::StartStopDelay() {}
void FoodAntSet::OnCreate() {}
engine::Routine FoodAntSet::StopDelay() { return {}; }
