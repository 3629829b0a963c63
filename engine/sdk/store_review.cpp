/*
 * Both review calls log a line and queue their callback in deferred_, whose due calls OnPhase runs
 * in the Services phase; an empty callback is accepted and skipped at that point.
 */
#include "engine/sdk/store_review.hpp"

#include "engine/log/log.hpp"

namespace engine {

void DesktopStoreReview::RequestReviewFlow(std::function<void(int errorCode)> done) {
    Log::Info("review: requested");
    deferred_.NextFrame([done = std::move(done)] {
        if (done) done(0);
    });
}

void DesktopStoreReview::LaunchReviewFlow(std::function<void(int errorCode)> done) {
    Log::Info("review: launched");
    deferred_.NextFrame([done = std::move(done)] {
        if (done) done(0);
    });
}

void DesktopStoreReview::OnPhase(Phase phase) {
    if (phase == Phase::Services) deferred_.RunDue();
}

}  // namespace engine
