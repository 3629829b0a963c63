#pragma once
// An end-line marker that drops into place when a level-1 ant reaches it.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"

class LevelOneEndLine : public engine::Behaviour {
  public:
    engine::Ref<engine::SceneObject> myChild;  // child 0, found at creation
    engine::Vec3 startPos{0, 0, 0};

    void ResetEndLine();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
