#pragma once
// Hands work that finished on other threads (HTTP transfers, platform callbacks) to the main
// thread. Anyone may post from any thread; the queue runs what was posted on the main thread,
// in the Services phase of the next frame (see the frame order in engine/core/engine.cpp), in
// the order it was posted. So no game code ever runs on a worker thread, and a completion never
// runs inside the call that started the work, even when the answer is known at once.
//
// A completion may name an owner; it is dropped unrun if the owner is destroyed first.
// Completions posted while the queue runs (say, a completion that starts another request that
// fails at once) run in the next frame, so one frame's drain always ends.

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"

namespace engine {

class CompletionQueue : public System {
  public:
    explicit CompletionQueue(Engine&);
    ~CompletionQueue() override;
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // A handle worker threads keep instead of the queue itself. Posting through it stays safe
    // after the queue is gone: the completion is then destroyed unrun, on the posting thread,
    // so post only completions whose destruction is harmless on any thread (no game lambdas).
    class Poster {
      public:
        // Thread-safe. False when the queue is gone.
        bool Post(std::function<void()> completion, ObjectId owner = {}) const;

      private:
        friend class CompletionQueue;
        struct State;
        explicit Poster(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    Poster MakePoster() const { return Poster(state_); }

    // Thread-safe.
    void Post(std::function<void()> completion, const Entity* owner = nullptr);
    // Completions posted and not yet run or dropped.
    size_t PendingCount() const;

    // Runs everything posted before this call started (Services phase only).
    void OnPhase(Phase phase) override;

  private:
    std::shared_ptr<Poster::State> state_;
};

}  // namespace engine
