/*
 * Switches the children of its object on or off according to the statue progress kept in the
 * settings store. OnFirstFrame applies the state once and subscribes the same method to nextStage,
 * and each run reads the store afresh, so no progress is cached here.
 */
#include "game/stage/bg_manager.hpp"

#include <string>
#include <vector>

#include "engine/settings/settings.hpp"
#include "game/stage/event_manager.hpp"

namespace {

constexpr const char* kFullStatueKey = "FullStatue";
constexpr const char* kStatueNumKey = "StatueNum";

}  // namespace

void BGManager::OnCreate() {
    if (!KnownType()) {
        report_.Error("myType is " + std::to_string(static_cast<int>(myType)) +
                      "; expected 0 (Back) or 1 (Gold), so its buildings are never switched");
    }
}

void BGManager::OnFirstFrame() {
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so the buildings are not "
                         "switched at the next stage")) {
        hub->nextStage.Add(this, &BGManager::OnOffStageBuilding);
    }
    OnOffStageBuilding();
}

void BGManager::OnOffStageBuilding() {
    // Any other value was reported in OnCreate; without this return it would be treated like Back
    // and hide buildings.
    if (!KnownType()) return;
    // A Gold container shows a building per finished statue; a Back one hides as many.
    const bool active = myType == Type::Gold;
    const engine::SettingsStore& store = engine::Settings::Store();
    // A stored 1 switches every child, whatever StatueNum says.
    if (store.GetInt(kFullStatueKey, 0) == 1) {
        const std::vector<engine::SceneObject*> buildings = Object().Children();
        for (engine::SceneObject* building : buildings) building->SetActive(active);
        return;
    }
    // With StatueNum 3, children 0, 1 and 2 are switched and the later ones keep the state they
    // have. A missing key counts as 0 and changes nothing.
    for (int i = 0; i < store.GetInt(kStatueNumKey, 0); ++i) {
        engine::SceneObject* building = Object().Child(i);
        if (!building) {
            report_.Warning("stored \"StatueNum\" " +
                            std::to_string(store.GetInt(kStatueNumKey, 0)) + " is more than its " +
                            std::to_string(Object().ChildCount()) + " buildings; switching those");
            return;
        }
        building->SetActive(active);
    }
}
