/*
 * Registers four follower behaviours under string names, with the members that can be reached by
 * name. The strings are separate from the C++ identifiers, so renaming a member leaves its
 * registered name as it was.
 */
#include "game/followers/followers_types.hpp"

#include "engine/core/registry.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/followers/baby_reset.hpp"
#include "game/followers/death_ant_spawner.hpp"
#include "game/followers/food_ant_set.hpp"

void RegisterFollowersTypes() {
    // anim, rotParent and player are found at creation from the follower's layout.
    engine::RegisterComponent<BabyAnt>("BabyAnt")
        .Field("isGoal", &BabyAnt::isGoal)
        .Field("isFever", &BabyAnt::isFever)
        .Operation("ParentDeath", &BabyAnt::ParentDeath);

    engine::RegisterComponent<BabyReset>("BabyReset")
        .Operation("ResetBaby", &BabyReset::ResetBaby)
        .Operation("OnOffBaby", &BabyReset::OnOffBaby);

    // Of the data members, `antBlood` alone is registered; `cnt` and `sizeLevel` are running state
    // that ResetDeathAnt returns to 0.
    engine::RegisterComponent<DeathAntSpawner>("DeathAntSpawner")
        .Field("antBlood", &DeathAntSpawner::antBlood)
        .Operation("SpawnAnt", &DeathAntSpawner::SpawnAnt)
        .Operation("FoodSpawnAnt", &DeathAntSpawner::FoodSpawnAnt)
        .Operation("SizeLevelUp", &DeathAntSpawner::SizeLevelUp)
        .Operation("ResetDeathAnt", &DeathAntSpawner::ResetDeathAnt);

    engine::RegisterComponent<FoodAntSet>("FoodAntSet")
        .Field("player", &FoodAntSet::player)
        .Operation("StartStopDelay", &FoodAntSet::StartStopDelay);
}
