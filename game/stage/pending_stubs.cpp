// Placeholder definitions so that the whole game links while the real ones are
// written; each is removed as its real definition lands.

#include "game/stage/bg_manager.hpp"
#include "game/stage/bg_position_setter.hpp"
#include "game/stage/color_manager.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/level_manager.hpp"
#include "game/stage/level_one_end_line.hpp"
#include "game/stage/obstacle_manager.hpp"
#include "game/stage/remote_setter.hpp"
#include "game/stage/reset_obj.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/stage/stage_name_set.hpp"
#include "game/stage/stage_types.hpp"
#include "game/stage/tutorial_manager.hpp"

void BGManager::OnOffStageBuilding() {}
void BGManager::OnFirstFrame() {}
void BGPositionSetter::SetPositionZ() {}
void BGPositionSetter::OnCreate() {}
void BGPositionSetter::OnFirstFrame() {}
void ColorManager::SetBGColor() {}
void ColorManager::OnCreate() {}
void ColorManager::OnFirstFrame() {}
// These empty bodies raise none of the signals the class registers, so listeners bound to them
// hear nothing from here.
void EventManager::OnStartMove() {}
void EventManager::OnEventGiantLevel() {}
void EventManager::OnParentDeath() {}
void EventManager::NextStage() {}
void EventManager::ResetStage() {}
void EventManager::ReLoadScene() {}
void EventManager::OnCreate() {}
void EventManager::OnFirstFrame() {}
// With no co_await or co_return in it, this is an ordinary function that returns a
// value-initialised Routine; no coroutine is started.
engine::Routine EventManager::ResetDelay() { return {}; }
// The parameter stays unnamed because nothing reads it, but its type must match the declaration or
// the definition stops compiling.
void FoodManager::ResetStageOff(int) {}
void FoodManager::OnCreate() {}
void FoodManager::OnFirstFrame() {}
void FoodManager::ResetFood() {}
void FoodManager::NextFood() {}
void LevelManager::SetRoadOffset(int) {}
void LevelManager::SetFoodLevel(int, engine::SceneObject*) {}
void LevelManager::OnCreate() {}
void LevelManager::OnFirstFrame() {}
void LevelOneEndLine::ResetEndLine() {}
void LevelOneEndLine::OnCreate() {}
void LevelOneEndLine::OnFirstFrame() {}
void LevelOneEndLine::OnTriggerEnter(engine::Collider&) {}
void ObstacleManager::ResetStageOff(int) {}
// The two overrides need a body even where nothing calls them by name, because the class's virtual
// table refers to them.
void ObstacleManager::OnCreate() {}
void ObstacleManager::OnFirstFrame() {}
void ObstacleManager::ResetObstacle() {}
// Restore, the private static helper, needs no body beside these: it is not virtual and none of
// them calls it.
void ObstacleManager::NextObstacle() {}
void RemoteSetter::OnFirstFrame() {}
void RemoteSetter::OnFetchCompleted(bool) {}
void ResetObj::OnCreate() {}
void ResetObj::OnEnable() {}
void ResetObj::OnTriggerEnter(engine::Collider&) {}
// The registration in stage_types.cpp takes the address of this and the next three, so each must
// be defined to link even without a direct call.
void StageManager::UpStageLevel() {}
void StageManager::OverLevelReset() {}
void StageManager::SettingStage() {}
void StageManager::StoreReview() {}
void StageManager::OnCreate() {}
void StageManager::OnFirstFrame() {}
engine::Routine StageManager::requireRate() { return {}; }
void StageNameSet::OnFirstFrame() {}
void RegisterStageTypes() {}
void TutorialManager::ResetTuto() {}
void TutorialManager::OnCreate() {}
void TutorialManager::OnFirstFrame() {}
// An empty frame step polls no input, so no touch starts a run from here.
void TutorialManager::OnFrame() {}
engine::Routine TutorialManager::CheckAdReady() { return {}; }
