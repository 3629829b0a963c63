#pragma once
// The two stage counters and their persistence. `stageLevel` picks the layout of every
// per-stage container (0 to 27, continuing at 9 after 27); `fbStageLevel` is the stage
// number the player sees, which never wraps. Both are loaded from the settings store at
// creation and written (and flushed) at every clear. Also asks for a store review at fixed
// points of the progression and registers the daily reminder once the player is far enough.

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class StageManager : public engine::Behaviour {
  public:
    static constexpr int kLastLayout = 27;
    static constexpr int kWrapLayout = 9;
    static constexpr int kReviewLayout = 10;
    static constexpr int kReminderLayout = 6;

    static inline engine::Ref<StageManager> instance;

    int GetStageLevel() const { return stageLevel; }
    int GetFBStageLevel() const { return fbStageLevel; }
    void UpStageLevel();
    void OverLevelReset();
    // Writes both counters without flushing; offered for binding.
    void SettingStage();
    void StoreReview();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    friend void RegisterStageTypes();

    engine::Routine requireRate();
    // Out-of-range stored counters are taken to the nearest valid value, with a warning.
    void LoadCounters();

    int stageLevel = 0;
    int fbStageLevel = 1;
    engine::ReportOnce report_{*this};
};
