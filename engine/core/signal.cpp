/*
 * Raises a signal in two passes, scene-bound calls first and then the listeners added in code. A
 * listener removed during a raise is only marked, since erasing it would shift the indices of a
 * loop in progress; Compact erases the marked ones once the outermost raise has ended. Owners are
 * held as ids and resolved again just before each call.
 */
#include "engine/core/signal.hpp"

#include <algorithm>

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"

namespace engine {

void BoundCall::Invoke() const {
    Component* c = target.Get();
    if (c && operation) operation->invoke(*c, arg);
}

void Signal::Add(std::function<void()> fn, const Entity* owner) {
    Listener l;
    l.hasOwner = owner != nullptr;
    if (owner) l.owner = owner->Id();
    l.fn = std::move(fn);
    code_.push_back(std::move(l));
}

void Signal::RemoveAllOwnedBy(const Entity* owner) {
    RemoveWhere([&](const Listener& l) { return l.hasOwner && l.owner == owner->Id(); });
}

void Signal::Bind(BoundCall call) {
    bound_.push_back(std::move(call));
}

void Signal::Raise() {
    ++raiseDepth_;
    const size_t boundCount = bound_.size();
    // The size is tested again on each pass because a listener can shorten the list through
    // BoundListeners.
    for (size_t i = 0; i < boundCount && i < bound_.size(); ++i) {
        BoundCall call = bound_[i];  // a listener may rebind the signal
        call.Invoke();
    }
    const size_t count = code_.size();
    for (size_t i = 0; i < count; ++i) {
        Listener& l = code_[i];
        if (l.removed) continue;
        if (!l.hasOwner) {
            auto fn = l.fn;  // the vector may grow while it runs
            fn();
            continue;
        }
        Entity* owner = ObjectTable::Resolve(l.owner);
        if (!owner) {
            l.removed = true;
            needsCompaction_ = true;
            continue;
        }
        if (l.call) {
            auto call = l.call;
            // The copy keeps the operation bytes valid if the listener adds to code_ and the
            // vector reallocates; l must not be used after the call.
            Listener copy = l;
            call(owner, copy);
        } else {
            auto fn = l.fn;
            fn();
        }
    }
    --raiseDepth_;
    if (raiseDepth_ == 0) Compact();
}

// Scene-bound calls count even if their target is gone, unlike code listeners with a dead owner.
size_t Signal::ListenerCount() const {
    size_t n = bound_.size();
    for (const Listener& l : code_) {
        if (l.removed) continue;
        if (l.hasOwner && !ObjectTable::Resolve(l.owner)) continue;
        ++n;
    }
    return n;
}

void Signal::Compact() {
    if (!needsCompaction_) return;
    std::erase_if(code_, [](const Listener& l) { return l.removed; });
    needsCompaction_ = false;
}

}  // namespace engine
