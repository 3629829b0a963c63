#pragma once
// A test screen: each operation is bound to a button in the scene and calls one ad or
// analytics entry point, so that a build on a device can be checked by hand.

#include "engine/core/behaviour.hpp"

class AdTestScript : public engine::Behaviour {
  public:
    // An interstitial through the pacer, with placement "IS".
    void OnClickIS();
    // A rewarded video with no reward action, placement "RV".
    void OnClickRV();
    void OnClickBanner();
    void TryStage(int stageNum);
    void ClearStage(int stageNum);
};
