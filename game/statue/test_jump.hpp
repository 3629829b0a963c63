#pragma once
// On each gold piece carried by the player: hops the piece onto its claimed statue brick,
// leaves a copy of the landing effect and grows the brick into place.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/statics.hpp"
#include "engine/math/types.hpp"

class TestJump : public engine::Behaviour {
  public:
    static constexpr float kJumpSeconds = 0.8f;
    static constexpr float kJumpHeight = 50.0f;
    static constexpr float kBrickGrowSeconds = 1.0f;

    static inline engine::GameStatic<bool> isHaptic{true};

    engine::Ref<engine::SceneObject> effect;  // scene value: the landing effect template

    void StackBrick(engine::SceneObject* target);

  protected:
    void OnFirstFrame() override;

  private:
    // The landing: feedback, the effect copy and the brick growing to `brickScale`.
    void Land(engine::SceneObject* brick, engine::Vec3 brickScale);

    engine::ReportOnce report_{*this};
};
