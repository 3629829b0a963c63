/*
 * Passes one call on to six registration functions, in the order run, followers, stage, actors,
 * statue and UI.
 */
#include "game/game_types.hpp"

#include "game/actors/actors_types.hpp"
#include "game/followers/followers_types.hpp"
#include "game/run/run_types.hpp"
#include "game/stage/stage_types.hpp"
#include "game/statue/statue_types.hpp"
#include "game/ui/ui_types.hpp"

void RegisterGameTypes() {
    RegisterRunTypes();
    RegisterFollowersTypes();
    RegisterStageTypes();
    RegisterActorsTypes();
    RegisterStatueTypes();
    RegisterGameUiTypes();
}
