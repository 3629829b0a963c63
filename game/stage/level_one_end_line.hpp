#pragma once
// An end-line marker that drops into place when a level-1 ant reaches it.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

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
    // The drop in progress, stopped by a reset so that it cannot move the hidden marker.
    engine::Tween drop_;
    engine::ReportOnce report_{*this};
};
