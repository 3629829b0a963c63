/*
 * Keeps the food container on the current stage's layout and refills it between runs. The first
 * frame subscribes to the event hub and then shows the current layout. A retry refills the active
 * layout in place, while a next stage refills it first and then switches. Both find their layout
 * by its active flag, so that flag is shared state here.
 */
#include "game/stage/food_manager.hpp"

#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_layouts.hpp"

namespace {

// A copy: the items' own moments may reorder their group.
std::vector<engine::SceneObject*> ItemsOf(const engine::SceneObject& group) {
    return group.Children();
}

void SetAll(const std::vector<engine::SceneObject*>& items, bool active) {
    engine::SetActiveEach(items, active);
}

}  // namespace

void FoodManager::OnCreate() {
    if (!instance) instance = this;
    const engine::SceneObject& container = Object();
    stage::RequireLayouts(container, kLayoutCount, "food", report_);
    // Both bounds count: with 20 layouts, 0 to 19 are checked, and children past index 27 are
    // ignored.
    for (int i = 0; i < kLayoutCount && i < container.ChildCount(); ++i) {
        const engine::SceneObject& layout = *container.Child(i);
        if (layout.ChildCount() < kGroupCount) {
            report_.Error("food layout " + std::to_string(i) + " (" + layout.Path() + ") has " +
                          std::to_string(layout.ChildCount()) +
                          " groups; needs 3 (shown from the start, shown at the first growth, "
                          "hidden at the end line)");
        }
    }
}

void FoodManager::OnFirstFrame() {
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so food layouts are "
                         "never restored or switched")) {
        hub->resetStage.Add(this, &FoodManager::ResetFood);
        hub->nextStage.Add(this, &FoodManager::NextFood);
    }
    stage::ShowCurrentLayout(Object(), report_);
}

void FoodManager::Restore(engine::SceneObject& layout) {
    engine::SceneObject* shown = layout.Child(0);
    engine::SceneObject* grown = layout.Child(1);
    engine::SceneObject* ending = layout.Child(2);
    // Tested before anything is switched, so a layout lacking a group is left untouched, not half
    // restored.
    if (!shown || !grown || !ending) return;  // reported at creation

    shown->SetActive(true);
    SetAll(ItemsOf(*shown), true);

    // Hidden until the first growth, with all its items there for that moment.
    grown->SetActive(false);
    SetAll(ItemsOf(*grown), true);

    // Every item goes through its disabled and enabled moments, which restarts it.
    ending->SetActive(true);
    const std::vector<engine::SceneObject*> endingItems = ItemsOf(*ending);
    // Off before on, so that items still showing change state too.
    SetAll(endingItems, false);
    SetAll(endingItems, true);
}

void FoodManager::ResetFood() {
    for (engine::SceneObject* layout : ItemsOf(Object())) {
        if (!layout->ActiveSelf()) continue;
        Restore(*layout);
        // Stops at the first active layout; a second active one would keep its state.
        return;
    }
}

void FoodManager::NextFood() {
    // Must precede the move: afterwards the active flag would no longer lead to the layout just
    // played.
    ResetFood();
    stage::MoveToCurrentLayout(Object(), report_);
}

void FoodManager::ResetStageOff(int offStage) {
    stage::SwitchOffLayout(Object(), offStage, "food", report_, &FoodManager::Restore);
}
