#pragma once
// On the brood holder: remembers each follower's formation slot and puts all thirty back,
// hidden, at a reset, at the next stage and after a merge.

#include <array>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/core/report_once.hpp"
#include "engine/math/types.hpp"

class BabyAnt;

class BabyReset : public engine::Behaviour {
  public:
    static constexpr int kBroodSize = 30;

    std::array<engine::Vec3, kBroodSize> startPos{};
    std::array<engine::Ref<BabyAnt>, kBroodSize> myBaby;

    void ResetBaby();
    void OnOffBaby(bool isTrue);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    engine::ReportOnce report_{*this};
};
