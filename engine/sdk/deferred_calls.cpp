/*
 * Queues calls with an earliest frame and a due real time, then runs those that have reached both,
 * in queue order.
 */
#include "engine/sdk/deferred_calls.hpp"

#include <utility>

namespace engine {

void DeferredCalls::After(double realSeconds, std::function<void()> call) {
    pending_.push_back({clock_.frame + 1, clock_.realTime + realSeconds, std::move(call)});
}

void DeferredCalls::RunDue() {
    std::vector<std::function<void()>> due;
    std::vector<Pending> waiting;
    for (Pending& p : pending_) {
        const bool isDue =
            clock_.frame >= p.notBeforeFrame && p.dueRealTime <= clock_.realTime + kTimeEpsilon;
        if (isDue) {
            due.push_back(std::move(p.call));
        } else {
            waiting.push_back(std::move(p));
        }
    }
    // Stored before the calls run, because they may add to pending_ while the loop below walks
    // due.
    pending_ = std::move(waiting);
    for (auto& call : due) call();
}

}  // namespace engine
