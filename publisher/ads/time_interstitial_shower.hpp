#pragma once
// Keeps interstitials from following each other too closely. At the run's break points game
// code asks this pacer, which shows an interstitial through the ad manager only when more
// than `interval` seconds of real time have passed since the clock last restarted. The clock
// restarts when an interstitial closes and when a rewarded video grants its reward, and runs
// on real time so that pauses of game time (the time scale is 0 while an ad is up) do not
// stretch it.
//
// Lives on the ad manager's object, which survives scene loads; a second one removes itself.

#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/handle.hpp"
#include "engine/sdk/ad_mediation.hpp"

class TimeInterstitialShower : public engine::Behaviour {
  public:
    static inline engine::Ref<TimeInterstitialShower> instance;

    // Seconds of real time that must pass (strictly) after a restart before the next
    // interstitial. A scene value; 0 when the scene sets none.
    float interval = 0;
    // The real-time clock (seconds since start-up) at the last restart.
    float lastShown = 0;

    void CheckTimeAndShowInterstitial(const std::string& placement);
    // Does not restart the clock.
    void SetInterval(float newInterval);
    void ResetTime();
    // The SDK's interstitial-hidden and rewarded-reward events.
    void ResetTime(std::string adUnitId, engine::AdInfo adInfo);
    void ResetTime(std::string adUnitId, engine::AdReward reward, engine::AdInfo adInfo);

  protected:
    void OnCreate() override;
    void OnFirstFrame() override;

  private:
    // `value` if it can serve as an interval, else 0 after a warning naming `source`.
    float CheckedInterval(float value, const std::string& source) const;
};
