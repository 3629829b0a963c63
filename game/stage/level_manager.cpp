/*
 * Changes the road's tiling and the current layout's food groups when asked to. OnCreate takes the
 * road material; the food container has to wait until OnFirstFrame because FoodManager registers
 * itself in its own OnCreate. Both setters report an empty reference and leave the scene
 * unchanged.
 */
#include "game/stage/level_manager.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "game/stage/food_manager.hpp"
#include "game/stage/stage_layouts.hpp"

void LevelManager::OnCreate() {
    if (!instance) instance = this;
    if (engine::MeshRenderer* renderer = road.Get()) {
        // The tiling is written to this renderer's own instance, so other objects using the same
        // material keep theirs.
        roadMat = &renderer->InstanceMaterial();
        roadMatRef_ = roadMat;
    } else {
        report_.Error("road is not set, so the road tiling does not follow the ant's size");
    }
}

void LevelManager::OnFirstFrame() {
    if (FoodManager* food =
            report_.Need(FoodManager::instance,
                         "no FoodManager instance is registered, so no food group is switched")) {
        foodSet = &food->Object();
    }
}

void LevelManager::SetRoadOffset(int offY) {
    engine::Material* material = roadMatRef_.Get();
    if (!material) {
        report_.Error("the road has no material instance of its own; tiling left as it is");
        return;
    }
    // Only the tiling: the larger the ant, the fewer repeats. The offset stays.
    material->mainTextureScale = {1.0f, static_cast<float>(offY)};
}

void LevelManager::SetFoodLevel(int antLevel, engine::SceneObject* /*player*/) {
    // Level 1 leaves before foodSet is looked at, so it raises no report even without a container.
    if (antLevel == 1) return;
    engine::SceneObject* set = foodSet.Get();
    if (!set) {
        report_.Error("foodSet is not known, so food group " + std::to_string(antLevel) +
                      " is not switched");
        return;
    }
    const std::optional<int> layoutIndex = stage::CurrentLayout(report_);
    if (!layoutIndex) return;
    engine::SceneObject* layout = set->Child(*layoutIndex);
    // A level of 0 is the first growth: the hidden group 1 comes out.
    const int groupIndex = antLevel == 0 ? 1 : antLevel;
    // A missing layout and a missing group both end as null here and share the warning below.
    engine::SceneObject* group = layout ? layout->Child(groupIndex) : nullptr;
    if (!group) {
        report_.Warning("food layout " + std::to_string(*layoutIndex) + " of " + set->Path() +
                        " has no group " + std::to_string(groupIndex) + " to switch for level " +
                        std::to_string(antLevel));
        return;
    }
    // True just for level 0: level 0 shows group 1, while level 2 hides group 2, the end-line
    // group.
    group->SetActive(antLevel == 0);
}
