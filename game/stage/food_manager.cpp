#include "game/stage/food_manager.hpp"

#include <string>
#include <vector>

#include "game/stage/event_manager.hpp"

namespace {

// A copy: the items' own moments may reorder their group.
std::vector<engine::SceneObject*> ItemsOf(const engine::SceneObject& group) {
    return group.Children();
}

void SetAll(const std::vector<engine::SceneObject*>& items, bool active) {
    for (engine::SceneObject* item : items) item->SetActive(active);
}

}  // namespace

void FoodManager::OnCreate() {
    if (!instance) instance = this;
    const engine::SceneObject& container = Object();
    if (container.ChildCount() < kLayoutCount) {
        log_.Error(Who() + ": has " + std::to_string(container.ChildCount()) +
                   " food layouts; needs one per layout index, " + std::to_string(kLayoutCount));
    }
    for (int i = 0; i < kLayoutCount && i < container.ChildCount(); ++i) {
        const engine::SceneObject& layout = *container.Child(i);
        if (layout.ChildCount() < kGroupCount) {
            log_.Error(Who() + ": food layout " + std::to_string(i) + " (" + layout.Path() +
                       ") has " + std::to_string(layout.ChildCount()) +
                       " groups; needs 3 (shown from the start, shown at the first growth, "
                       "hidden at the end line)");
        }
    }
}

void FoodManager::OnFirstFrame() {
    if (EventManager* hub = EventManager::instance.Get()) {
        hub->resetStage.Add(this, &FoodManager::ResetFood);
        hub->nextStage.Add(this, &FoodManager::NextFood);
    } else {
        log_.Error(Who() + ": no EventManager instance is registered, so food layouts are "
                           "never restored or switched");
    }
    const std::optional<int> level = stage::CurrentLayout(log_, Who());
    if (!level) return;
    if (engine::SceneObject* layout = Object().Child(*level)) layout->SetActive(true);
}

void FoodManager::Restore(engine::SceneObject& layout) {
    engine::SceneObject* shown = layout.Child(0);
    engine::SceneObject* grown = layout.Child(1);
    engine::SceneObject* ending = layout.Child(2);
    if (!shown || !grown || !ending) return;  // reported at creation

    shown->SetActive(true);
    SetAll(ItemsOf(*shown), true);

    // Hidden until the first growth, with all its items there for that moment.
    grown->SetActive(false);
    SetAll(ItemsOf(*grown), true);

    // Every item goes through its disabled and enabled moments, which restarts it.
    ending->SetActive(true);
    const std::vector<engine::SceneObject*> endingItems = ItemsOf(*ending);
    SetAll(endingItems, false);
    SetAll(endingItems, true);
}

void FoodManager::ResetFood() {
    for (engine::SceneObject* layout : ItemsOf(Object())) {
        if (!layout->ActiveSelf()) continue;
        Restore(*layout);
        return;
    }
}

void FoodManager::NextFood() {
    ResetFood();
    const std::optional<int> level = stage::CurrentLayout(log_, Who());
    if (!level) return;
    // The counters already hold the new stage: the layout just played is the one before
    // (at the wrap that is layout 8, already off).
    if (engine::SceneObject* left = Object().Child(*level - 1)) left->SetActive(false);
    if (engine::SceneObject* next = Object().Child(*level)) next->SetActive(true);
}

void FoodManager::ResetStageOff(int offStage) {
    engine::SceneObject* layout = Object().Child(offStage);
    if (!layout) {
        log_.Warning(Who() + ": has no food layout " + std::to_string(offStage) +
                     " to switch off");
        return;
    }
    Restore(*layout);
    layout->SetActive(false);
}
