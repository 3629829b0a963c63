#pragma once
// The container of per-stage obstacle layouts: child k is layout k, its children the
// obstacles. Restoring a layout deactivates and reactivates every obstacle, which puts each
// back through its own disabled and enabled moments.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class ObstacleManager : public engine::Behaviour {
  public:
    static constexpr int kLayoutCount = 28;

    static inline engine::Ref<ObstacleManager> instance;

    void ResetStageOff(int offStage);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    void ResetObstacle();
    void NextObstacle();
    // Every obstacle of the layout goes through its disabled and enabled moments.
    static void Restore(engine::SceneObject& layout);

    engine::ReportOnce report_{*this};
};
