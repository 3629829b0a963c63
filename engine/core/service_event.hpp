#pragma once
// Events that platform services raise towards game code, with typed arguments:
//
//   ServiceEvent<std::string, AdInfo> onInterstitialLoaded;
//   sdk.onInterstitialLoaded.Add(this, &AdsManager::OnInterstitialLoaded);
//
// Listeners run in subscription order; the same listener may be added twice and then runs
// twice; Remove takes away one entry of that owner and operation (the last added). Adding or
// removing during a raise is safe: new entries first run at the next raise, removed entries
// that have not run yet do not run. Entries whose owner has been destroyed are dropped.
// Services raise their events on the main thread, in the Services phase of the frame.

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/handle.hpp"

namespace engine {

template <class... Args>
class ServiceEvent {
  public:
    template <class T>
    void Add(T* owner, void (T::*operation)(Args...)) {
        Entry e;
        e.owner = owner->Id();
        e.hasOwner = true;
        std::memcpy(e.operation.data(), &operation, sizeof operation);
        e.call = &CallMember<T>;
        entries_.push_back(std::move(e));
    }
    // A listener without an operation; `owner` (may be null) ties its lifetime.
    void Add(std::function<void(Args...)> fn, const Entity* owner = nullptr) {
        Entry e;
        e.hasOwner = owner != nullptr;
        if (owner) e.owner = owner->Id();
        e.fn = std::move(fn);
        entries_.push_back(std::move(e));
    }
    template <class T>
    void Remove(T* owner, void (T::*operation)(Args...)) {
        std::array<std::byte, kOperationSize> key{};
        std::memcpy(key.data(), &operation, sizeof operation);
        for (size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (!e.removed && e.hasOwner && e.owner == owner->Id() && e.call == &CallMember<T> &&
                e.operation == key) {
                e.removed = true;
                break;
            }
        }
        Compact();
    }
    void RemoveAllOwnedBy(const Entity* owner) {
        for (Entry& e : entries_) {
            if (e.hasOwner && e.owner == owner->Id()) e.removed = true;
        }
        Compact();
    }

    void Raise(Args... args) {
        ++raiseDepth_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].removed) continue;
            Entity* owner = nullptr;
            if (entries_[i].hasOwner) {
                owner = ObjectTable::Resolve(entries_[i].owner);
                if (!owner) {
                    entries_[i].removed = true;
                    continue;
                }
            }
            Entry copy = entries_[i];  // the list may grow while the listener runs
            if (copy.call) {
                copy.call(owner, copy, args...);
            } else {
                copy.fn(args...);
            }
        }
        --raiseDepth_;
        Compact();
    }

    size_t ListenerCount() const {
        size_t n = 0;
        for (const Entry& e : entries_) {
            if (!e.removed && (!e.hasOwner || ObjectTable::Resolve(e.owner))) ++n;
        }
        return n;
    }

  private:
    static constexpr size_t kOperationSize = 2 * sizeof(void*);
    struct Entry {
        ObjectId owner;
        bool hasOwner = false;
        bool removed = false;
        std::array<std::byte, kOperationSize> operation{};
        void (*call)(Entity*, const Entry&, Args...) = nullptr;
        std::function<void(Args...)> fn;
    };

    template <class T>
    static void CallMember(Entity* e, const Entry& entry, Args... args) {
        void (T::*op)(Args...);
        static_assert(sizeof op <= kOperationSize);
        std::memcpy(&op, entry.operation.data(), sizeof op);
        (static_cast<T*>(e)->*op)(args...);
    }
    void Compact() {
        if (raiseDepth_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }

    std::vector<Entry> entries_;
    int raiseDepth_ = 0;
};

}  // namespace engine
