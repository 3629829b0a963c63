#pragma once
// An end-line marker that drops into place when a level-1 ant reaches it.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"
#include "game/stage/stage_support.hpp"

class LevelOneEndLine : public engine::Behaviour {
  public:
    engine::Ref<engine::SceneObject> myChild;  // child 0, found at creation
    engine::Vec3 startPos{0, 0, 0};

    void ResetEndLine();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    std::string Who() const { return stage::Who("LevelOneEndLine", *this); }

    // The drop in progress, stopped by a reset so that it cannot move the hidden marker.
    engine::Tween drop_;
    stage::LogOnce log_;
};
