#include "game/stage/stage_name_set.hpp"

#include <string>

#include "engine/core/scene_object.hpp"

void StageNameSet::OnFirstFrame() {
    // Stage numbers count from 1, as the player sees them.
    int number = 1;
    for (engine::SceneObject* child : Object().Children()) {
        child->SetName("Stage " + std::to_string(number++));
    }
}
