#pragma once
// Work a desktop SDK hands back to game code later, the way a phone SDK calls back from its
// own threads: each call runs in the Services phase of a later frame than the one that queued
// it, once its delay of real time is over. Real time, because the game's time scale is 0
// while an ad covers the screen and the SDK must keep going.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/time.hpp"

namespace engine {

class DeferredCalls {
  public:
    explicit DeferredCalls(const Clock& clock) : clock_(clock) {}

    // Runs `call` in the first Services phase, after this frame, in which at least
    // `realSeconds` of real time have passed since the start of this frame.
    void After(double realSeconds, std::function<void()> call);
    void NextFrame(std::function<void()> call) { After(0, std::move(call)); }

    // Called by the owning system in its Services phase. Calls queued by the calls being run
    // wait for a later frame, so a listener that retries at once cannot spin within a frame.
    void RunDue();
    size_t PendingCount() const { return pending_.size(); }

  private:
    struct Pending {
        int64_t notBeforeFrame;
        double dueRealTime;
        std::function<void()> call;
    };

    const Clock& clock_;
    std::vector<Pending> pending_;
};

}  // namespace engine
