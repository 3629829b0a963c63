#pragma once
// A per-stage depth offset for the background, used only when the remote flag "Time" was on
// when this object was created.

#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/report_once.hpp"

class BGPositionSetter : public engine::Behaviour {
  public:
    static constexpr int kOffsetCount = 40;

    std::vector<float> posZ = std::vector<float>(kOffsetCount, 0.0f);  // scene values
    bool isShort = false;

    void SetPositionZ();

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    engine::ReportOnce report_{*this};
};
