// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/actors/actors_types.hpp"
#include "game/actors/crown_tween.hpp"
#include "game/actors/food_man.hpp"
#include "game/actors/killer_man.hpp"
#include "game/actors/obstacle_car.hpp"
#include "game/actors/obstacle_man.hpp"
#include "game/actors/obstacle_rock.hpp"
#include "game/actors/other_tween.hpp"
#include "game/actors/stand_man.hpp"

// Registers nothing. The one-definition rule allows a single body for each of these functions in a
// program, so a build links either the empty one or a working one.
void RegisterActorsTypes() {}
void CrownTween::OnCreate() {}
void CrownTween::OnEnable() {}
void CrownTween::OnDisable() {}
// The target is dropped: targetTr and isKiller keep their values and no chase starts.
void FoodMan::KillAnt(engine::SceneObject*) {}
void FoodMan::CollisionAnt(engine::Vec3) {}
void FoodMan::RunMove() {}
void FoodMan::OnCreate() {}
void FoodMan::OnEnable() {}
void FoodMan::OnDisable() {}
void FoodMan::OnTriggerEnter(engine::Collider&) {}
// Without co_await or co_return this is an ordinary function, not a coroutine: it returns an empty
// Routine at once and never waits for a frame. The other Routine stubs work the same way.
engine::Routine FoodMan::Tracking() { return {}; }
engine::Routine FoodMan::Run() { return {}; }
void KillerMan::StartTracking(engine::SceneObject*) {}
void KillerMan::OnTriggerEnter(engine::Collider&) {}
engine::Routine KillerMan::Tracking() { return {}; }
void ObstacleCar::OnCreate() {}
void ObstacleCar::OnDisable() {}
void ObstacleCar::OnTriggerEnter(engine::Collider&) {}
void ObstacleMan::MoveObstacleMan() {}
void ObstacleMan::OnCreate() {}
void ObstacleMan::OnEnable() {}
void ObstacleMan::OnDisable() {}
engine::Routine ObstacleMan::MoveDelay() { return {}; }
void ObstacleRock::OnCreate() {}
void ObstacleRock::OnEnable() {}
void OtherTween::OnEnable() {}
void OtherTween::OnDisable() {}
void StandMan::OnTriggerEnter(engine::Collider&) {}
