#include "game/statue/statue_set.hpp"

#include "engine/core/scene_object.hpp"

void StatueSet::OnCreate() {
    brickScale.assign(static_cast<size_t>(Object().ChildCount()), engine::Vec3(0.0f));
}

void StatueSet::OnFirstFrame() {
    // Stacking grows each brick back from zero to the scale it has when its jump begins.
    brickScale.resize(static_cast<size_t>(Object().ChildCount()));
    for (int i = 0; i < Object().ChildCount(); ++i) {
        engine::SceneObject* brick = Object().Child(i);
        brickScale[static_cast<size_t>(i)] = brick->LocalScale();
        brick->SetLocalScale(engine::Vec3(0.0f));
    }
}
