#pragma once
// Reads the remote boolean setting "Time" before its first frame and again after every
// completed fetch of the remote-settings service. It lives on a surviving object of the boot
// scene, so the flag is known before the game scene's objects are created: the background's
// BGPositionSetter takes its copy then.

#include "engine/core/behaviour.hpp"
#include "engine/core/report_once.hpp"
#include "engine/core/statics.hpp"

class RemoteSetter : public engine::Behaviour {
  public:
    static inline engine::GameStatic<bool> timeTest{false};

  protected:
    void OnFirstFrame() override;

  private:
    void OnFetchCompleted(bool success);
    // The remote value of "Time", false without a service or a value.
    static bool ReadTime();

    engine::ReportOnce report_{*this};
};
