/*
 * Ties the stage behaviours to the names under which scenes and bindings reach them. Each chain
 * registers one component type, then adds its data members, signals and callable operations by
 * string. The strings are separate from the C++ identifiers, so renaming a member leaves its
 * string alone, while changing a string breaks whatever refers to it. Members left out here can be
 * reached from code only.
 */
#include "game/stage/stage_types.hpp"

#include "engine/core/registry.hpp"
#include "game/run/player_controller.hpp"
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
#include "game/stage/tutorial_manager.hpp"

// StageManager names this function as a friend because stageLevel and fbStageLevel are private and
// their addresses are taken here.
void RegisterStageTypes() {
    // The counters may come from the scene; the stored values replace them at creation.
    engine::RegisterComponent<StageManager>("StageManager")
        .Field("stageLevel", &StageManager::stageLevel)
        .Field("fbStageLevel", &StageManager::fbStageLevel)
        .Operation("UpStageLevel", &StageManager::UpStageLevel)
        .Operation("OverLevelReset", &StageManager::OverLevelReset)
        .Operation("SettingStage", &StageManager::SettingStage)
        .Operation("StoreReview", &StageManager::StoreReview);

    // Signals are registered apart from operations: others listen to the first and call the
    // second. OnStartMove is also called directly, by TutorialManager when a run starts.
    engine::RegisterComponent<EventManager>("EventManager")
        .SignalField("startMove", &EventManager::startMove)
        .SignalField("giantLevel", &EventManager::giantLevel)
        .SignalField("resetStage", &EventManager::resetStage)
        .SignalField("nextStage", &EventManager::nextStage)
        .SignalField("parentDeath", &EventManager::parentDeath)
        .Operation("OnStartMove", &EventManager::OnStartMove)
        .Operation("OnEventGiantLevel", &EventManager::OnEventGiantLevel)
        .Operation("OnParentDeath", &EventManager::OnParentDeath)
        .Operation("NextStage", &EventManager::NextStage)
        .Operation("ResetStage", &EventManager::ResetStage)
        .Operation("ReLoadScene", &EventManager::ReLoadScene);

    engine::RegisterComponent<LevelManager>("LevelManager")
        .Field("road", &LevelManager::road)
        .Operation("SetRoadOffset", &LevelManager::SetRoadOffset);

    // The operation takes the layout index as an int; StageManager calls the same method directly
    // at the wrap, with 27.
    engine::RegisterComponent<FoodManager>("FoodManager")
        .Operation("ResetStageOff", &FoodManager::ResetStageOff);

    // ResetObstacle and NextObstacle are private, and this function is no friend of the class, so
    // they cannot be listed here.
    engine::RegisterComponent<ObstacleManager>("ObstacleManager")
        .Operation("ResetStageOff", &ObstacleManager::ResetStageOff);

    engine::RegisterComponent<BGManager>("BGManager")
        .Field("myType", &BGManager::myType)
        .Operation("OnOffStageBuilding", &BGManager::OnOffStageBuilding);

    engine::RegisterComponent<BGPositionSetter>("BGPositionSetter")
        .Field("posZ", &BGPositionSetter::posZ)
        .Operation("SetPositionZ", &BGPositionSetter::SetPositionZ);

    // timeTest is a static member, which has no pointer-to-member form, so it cannot be listed as
    // a field like the others.
    engine::RegisterComponent<RemoteSetter>("RemoteSetter");

    engine::RegisterComponent<LevelOneEndLine>("LevelOneEndLine")
        .Operation("ResetEndLine", &LevelOneEndLine::ResetEndLine);

    engine::RegisterComponent<StageNameSet>("StageNameSet");

    // startPos is left out although it is public: OnCreate overwrites it with the object's own
    // position, so a scene value would be lost.
    engine::RegisterComponent<ResetObj>("ResetObj");

    engine::RegisterComponent<ColorManager>("ColorManager")
        .Field("main", &ColorManager::main)
        .Field("main_Emission", &ColorManager::main_Emission)
        .Field("plane", &ColorManager::plane)
        .Field("plane_Emission", &ColorManager::plane_Emission)
        .Field("side", &ColorManager::side)
        .Field("side_Emission", &ColorManager::side_Emission)
        .Field("fogCol", &ColorManager::fogCol)
        .Field("skyMats", &ColorManager::skyMats)
        .Field("mats", &ColorManager::mats)
        .Field("mainCam", &ColorManager::mainCam)
        .Operation("SetBGColor", &ColorManager::SetBGColor);

    // The field strings repeat the members' spelling exactly, so correct both or neither, along
    // with the scenes that use them. titleUI is registered as one array of two references. isReady
    // is left out, since the start-up ad checks set it.
    engine::RegisterComponent<TutorialManager>("TutorialManager")
        .Field("tutorialImgae", &TutorialManager::tutorialImgae)
        .Field("plyaer", &TutorialManager::plyaer)
        .Field("titleUI", &TutorialManager::titleUI)
        .Operation("ResetTuto", &TutorialManager::ResetTuto);
}
