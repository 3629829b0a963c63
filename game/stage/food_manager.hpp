#pragma once
// The container of per-stage food layouts: child k is layout k, with three groups as its
// children 0 (shown from the start), 1 (shown at the first growth) and 2 (hidden at the end
// line). Only the current stage's layout is active; a retry restores it in place and the
// next stage restores it and switches to the next one.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class FoodManager : public engine::Behaviour {
  public:
    static constexpr int kLayoutCount = 28;
    static constexpr int kGroupCount = 3;

    static inline engine::Ref<FoodManager> instance;

    // Restores layout `offStage` to its start-of-stage state and switches it off.
    void ResetStageOff(int offStage);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    void ResetFood();
    void NextFood();
    // Puts one layout back to its start-of-stage state (it stays active or inactive).
    static void Restore(engine::SceneObject& layout);

    engine::ReportOnce report_{*this};
};
