/*
 * Registers the game's actor components by name, with the fields scene data may set and the
 * methods it may bind as operations. The strings must match the data, whatever the C++ members are
 * called.
 */
#include "game/actors/actors_types.hpp"

#include "engine/core/registry.hpp"
#include "game/actors/crown_tween.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/killer_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/actors/other_tween.hpp"
#include "game/actors/stand_man.hpp"

void RegisterActorsTypes() {
    // CollisionAnt takes a point, which scene data cannot bind; the player calls it in code.
    engine::RegisterComponent<FoodMan>("FoodMan")
        .Field("gold", &FoodMan::gold)
        .Field("goldParent", &FoodMan::goldParent)
        .Field("goldCnt", &FoodMan::goldCnt)
        .Operation("KillAnt", &FoodMan::KillAnt)
        .Operation("RunMove", &FoodMan::RunMove);

    engine::RegisterComponent<ObstacleMan>("ObstacleMan")
        .Field("myType", &ObstacleMan::myType)
        .Field("delay", &ObstacleMan::delay)
        .Field("shoulders", &ObstacleMan::shoulders)
        .Operation("MoveObstacleMan", &ObstacleMan::MoveObstacleMan);

    // These two expose no fields or operations; registering them only makes the types known by
    // name.
    engine::RegisterComponent<ObstacleCar>("ObstacleCar");
    engine::RegisterComponent<ObstacleRock>("ObstacleRock");

    // Registered separately from the myType of ObstacleMan, so each entry must be changed on its
    // own.
    engine::RegisterComponent<KillerMan>("KillerMan")
        .Field("myType", &KillerMan::myType)
        .Operation("StartTracking", &KillerMan::StartTracking);

    engine::RegisterComponent<StandMan>("StandMan");
    engine::RegisterComponent<CrownTween>("CrownTween");

    // No operation is registered, so scene data can set these values but has no method to bind.
    engine::RegisterComponent<OtherTween>("OtherTween")
        .Field("targetPos", &OtherTween::targetPos)
        .Field("myEase", &OtherTween::myEase)
        .Field("duration", &OtherTween::duration);
}
