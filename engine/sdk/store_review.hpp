#pragma once
// The store's in-app review prompt. Requesting prepares the flow; launching shows it (the
// store decides whether the player actually sees anything, and never says whether they
// reviewed). Error code 0 means success. Installed by the app with
// Engine::SetService<StoreReview>(...); main thread only; callbacks run on the main thread in
// the Services phase of a later frame, never inside the call.

#include <functional>

#include "engine/core/engine.hpp"
#include "engine/sdk/deferred_calls.hpp"

namespace engine {

class StoreReview : public Service {
  public:
    virtual void RequestReviewFlow(std::function<void(int errorCode)> done) = 0;
    virtual void LaunchReviewFlow(std::function<void(int errorCode)> done) = 0;
};

// Logs "review: requested" and "review: launched" and completes each with 0 in the next frame.
class DesktopStoreReview final : public StoreReview, public System {
  public:
    explicit DesktopStoreReview(Engine& engine) : deferred_(engine.clock()) {}

    void RequestReviewFlow(std::function<void(int errorCode)> done) override;
    void LaunchReviewFlow(std::function<void(int errorCode)> done) override;
    void OnPhase(Phase phase) override;

  private:
    DeferredCalls deferred_;
};

}  // namespace engine
