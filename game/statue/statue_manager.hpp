#pragma once
// Statue progress across stages. Children of the manager's object: statues 0 to N - 1 (each
// statue's children are its bricks in building order; a brick is free while its own active
// flag is off), then the completion effect as the last child. Bricks are claimed when gold is
// won, stacked at the end of the stage, and the progress is stored at every clear.

#include <array>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"

class StatueManager : public engine::Behaviour {
  public:
    static constexpr int kKingBricks = 24;

    static inline engine::Ref<StatueManager> instance;

    int statueNum = 0;
    int brickNum = 0;
    int stackBrickCnt = 0;
    std::array<engine::Ref<engine::SceneObject>, kKingBricks> kingTemp;  // scene values

    // Claims the next free brick and returns it.
    engine::SceneObject* BrickOrder();
    int GetStackCnt();
    int GetGoldFillValue() const;
    void BuildComplete(bool isPerfect);
    void SaveStatueOrder();
    void ChangeStatue();
    void ResetStatue();

    int StatueCount() const;
    engine::SceneObject* Statue(int index) const;
    engine::SceneObject* CompletionEffect() const;

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    void FirstStatueSet();
    void MoveKingBricksIntoFirstStatue();
    // From a finished (or fully claimed) statue to the next one, wrapping the series after
    // the last: a perfect finish and the brick hand-out move on the same way.
    void MoveOnToNextStatue();
    // Logs every problem of the layout; false when the statues cannot be built at all.
    bool CheckLayout();
    // Brings stored progress into range, with a warning for each value that was out of it.
    void ClampStatueNum();
    void ClampBrickNum();
    void Present(int finished, bool isPerfect);

    bool usable_ = false;
    engine::ReportOnce report_{*this};
};
