/*
 * Keeps finished work in a list that the queue and its posters share under one mutex. Posting
 * appends to it until the destructor closes it; the Services phase swaps the whole list out and
 * runs it unlocked.
 */
#include "engine/platform/completion_queue.hpp"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {

struct CompletionQueue::Poster::State {
    struct Item {
        std::function<void()> run;
        ObjectId owner;
    };
    mutable std::mutex mutex;
    std::vector<Item> items;
    bool closed = false;
};

bool CompletionQueue::Poster::Post(std::function<void()> completion, ObjectId owner) const {
    std::unique_lock lock(state_->mutex);
    if (state_->closed) {
        lock.unlock();  // destroy the completion outside the lock
        return false;
    }
    state_->items.push_back({std::move(completion), owner});
    return true;
}

CompletionQueue::CompletionQueue(Engine&) : state_(std::make_shared<Poster::State>()) {}

CompletionQueue::~CompletionQueue() {
    std::vector<Poster::State::Item> dropped;
    // Declared after dropped, so the mutex is released before the completions are destroyed.
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->items);
}

void CompletionQueue::Post(std::function<void()> completion, const Entity* owner) {
    MakePoster().Post(std::move(completion), owner ? owner->Id() : ObjectId{});
}

size_t CompletionQueue::PendingCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->items.size();
}

void CompletionQueue::OnPhase(Phase phase) {
    if (phase != Phase::Services) return;
    std::vector<Poster::State::Item> due;
    {
        std::lock_guard lock(state_->mutex);
        due.swap(state_->items);
    }
    for (Poster::State::Item& item : due) {
        // Resolved just before running, so a completion whose owner an earlier one in this batch
        // destroyed is dropped too. Items without an owner skip the test.
        if (item.owner && !ObjectTable::Resolve(item.owner)) continue;
        item.run();
    }
}

}  // namespace engine
