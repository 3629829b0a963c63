#pragma once
// Signals: lists of parameterless listeners raised by their owner.
//
// Listeners bound in a scene file run first, in file order, then those added in code, in the
// order they were added. Adding or removing listeners while the signal is being raised is
// safe: a listener added during a raise first runs at the next raise, one removed before its
// turn does not run. Listeners whose owner has been destroyed are dropped.

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/operation.hpp"

namespace engine {

class Signal {
  public:
    Signal() = default;
    // Copies keep only the scene-bound listeners (what a template's data holds).
    Signal(const Signal& other) : bound_(other.bound_) {}
    Signal& operator=(const Signal& other) {
        bound_ = other.bound_;
        return *this;
    }

    template <class T>
    void Add(T* owner, void (T::*operation)()) {
        Listener l;
        l.owner = owner->Id();
        std::memcpy(l.operation.data(), &operation, sizeof operation);
        l.call = &CallMember<T>;
        code_.push_back(std::move(l));
    }
    template <class T>
    void Remove(T* owner, void (T::*operation)()) {
        std::array<std::byte, kOperationSize> key{};
        std::memcpy(key.data(), &operation, sizeof operation);
        RemoveWhere([&](const Listener& l) {
            return l.owner == owner->Id() && l.call == &CallMember<T> && l.operation == key;
        });
    }
    // A listener without an operation name; `owner` (may be null) ties its lifetime.
    void Add(std::function<void()> fn, const Entity* owner = nullptr);
    void RemoveAllOwnedBy(const Entity* owner);
    // A listener bound in scene data: a named operation of a component with its argument.
    void Bind(BoundCall call);

    void Raise();
    size_t ListenerCount() const;
    const std::vector<BoundCall>& BoundListeners() const { return bound_; }
    std::vector<BoundCall>& BoundListeners() { return bound_; }

  private:
    static constexpr size_t kOperationSize = 2 * sizeof(void*);
    struct Listener {
        ObjectId owner;
        bool hasOwner = true;
        bool removed = false;
        std::array<std::byte, kOperationSize> operation{};
        void (*call)(Entity*, const Listener&) = nullptr;
        std::function<void()> fn;
    };

    template <class T>
    static void CallMember(Entity* e, const Listener& l) {
        void (T::*op)();
        std::memcpy(&op, l.operation.data(), sizeof op);
        (static_cast<T*>(e)->*op)();
    }
    template <class Pred>
    void RemoveWhere(Pred pred) {
        for (Listener& l : code_) {
            if (!l.removed && pred(l)) l.removed = true;
        }
        needsCompaction_ = true;
        if (raiseDepth_ == 0) Compact();
    }
    void Compact();

    std::vector<BoundCall> bound_;
    std::vector<Listener> code_;
    int raiseDepth_ = 0;
    bool needsCompaction_ = false;
};

}  // namespace engine
