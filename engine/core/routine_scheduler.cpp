#include "engine/core/routine_scheduler.hpp"

#include <array>
#include <exception>
#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace detail {
namespace {

// Coroutine frames come from per-size free lists, so starting a routine after warm-up costs
// no trip to the general allocator.
constexpr size_t kFrameGrain = 64;
constexpr size_t kPooledClasses = 32;  // frames up to 2 KiB are pooled

struct FreeFrame {
    FreeFrame* next;
};

std::array<FreeFrame*, kPooledClasses>& freeLists() {
    static std::array<FreeFrame*, kPooledClasses> lists{};
    return lists;
}

size_t sizeClass(size_t size) {
    return (size + kFrameGrain - 1) / kFrameGrain;
}

}  // namespace

void* AllocateRoutineFrame(size_t size) {
    size_t c = sizeClass(size);
    if (c >= kPooledClasses) return ::operator new(size);
    FreeFrame*& head = freeLists()[c];
    if (head) {
        FreeFrame* frame = head;
        head = frame->next;
        return frame;
    }
    return ::operator new(c* kFrameGrain);
}

void FreeRoutineFrame(void* frame, size_t size) {
    size_t c = sizeClass(size);
    if (c >= kPooledClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = freeLists()[c];
    freeLists()[c] = f;
}

Routine RoutinePromise::get_return_object() {
    return RoutineScheduler::Active().Adopt(RoutineHandle::from_promise(*this));
}

void RoutinePromise::unhandled_exception() {
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("routine stopped by an exception: " + what);
    stopRequested = true;
}

}  // namespace detail

void WaitForRoutine::await_suspend(detail::RoutineHandle h) const {
    detail::BeginConditionWait(
        h,
        [](const void* data) {
            const Routine& r = *static_cast<const Routine*>(data);
            return !r.IsRunning() && !r.IsPending();
        },
        &routine);
}

bool Routine::IsPending() const {
    return Engine::HasCurrent() && RoutineScheduler::Active().IsPending(*this);
}
bool Routine::IsRunning() const {
    return Engine::HasCurrent() && RoutineScheduler::Active().IsRunning(*this);
}

RoutineScheduler::~RoutineScheduler() {
    for (Slot& s : slots_) {
        if (s.handle) s.handle.destroy();
    }
    if (active_ == this) active_ = nullptr;
}

Routine RoutineScheduler::Adopt(detail::RoutineHandle handle) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].handle = handle;
    handle.promise().slot = index;
    return Routine(index, slots_[index].generation);
}

detail::RoutineHandle RoutineScheduler::Find(Routine r) const {
    if (r.slot_ == 0 || r.slot_ >= slots_.size()) return {};
    const Slot& s = slots_[r.slot_];
    return s.generation == r.generation_ ? s.handle : detail::RoutineHandle{};
}

bool RoutineScheduler::IsPending(Routine r) const {
    auto h = Find(r);
    return h && !h.promise().started;
}

bool RoutineScheduler::IsRunning(Routine r) const {
    auto h = Find(r);
    return h && h.promise().started;
}

size_t RoutineScheduler::RunningCount() const {
    return runningCount_;
}

bool RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    auto h = Find(routine);
    if (!h || h.promise().started) return false;
    detail::RoutinePromise& p = h.promise();
    if (!p.owner) p.owner = owner;
    p.started = true;
    p.runIndex = static_cast<int32_t>(running_.size());
    running_.push_back(Running{h, {}});
    ++runningCount_;
    if (p.owner) ++p.owner->runningRoutines_;
    Resume(h);
    return true;
}

void RoutineScheduler::Resume(detail::RoutineHandle h) {
    detail::RoutinePromise& p = h.promise();
    p.executing = true;
    h.resume();
    p.executing = false;
    if (p.stopRequested || h.done()) [[unlikely]]
        Finish(h);
}

void RoutineScheduler::Finish(detail::RoutineHandle h) {
    detail::RoutinePromise& p = h.promise();
    if (p.runIndex >= 0) {
        if (static_cast<size_t>(p.runIndex) + 1 == running_.size() && tickDepth_ == 0) {
            running_.pop_back();  // the common case of a routine that ends in its first step
        } else {
            running_[p.runIndex].handle = {};
            needsCompaction_ = true;
        }
        --runningCount_;
        if (p.owner) --p.owner->runningRoutines_;
    }
    Slot& s = slots_[p.slot];
    ++s.generation;
    s.handle = {};
    freeSlots_.push_back(p.slot);
    h.destroy();
    if (tickDepth_ == 0) Compact();
}

void RoutineScheduler::Stop(Routine routine) {
    auto h = Find(routine);
    if (!h || !h.promise().started) return;
    if (h.promise().executing) {
        h.promise().stopRequested = true;  // the running step finishes first
        return;
    }
    Finish(h);
}

void RoutineScheduler::StopAllOwnedBy(const Behaviour* owner) {
    if (owner->runningRoutines_ == 0) return;
    ++tickDepth_;
    for (size_t i = 0; i < running_.size(); ++i) {
        auto h = running_[i].handle;
        if (!h || h.promise().owner != owner) continue;
        if (h.promise().executing) {
            h.promise().stopRequested = true;
        } else {
            Finish(h);
        }
    }
    --tickDepth_;
    if (tickDepth_ == 0) Compact();
}

void RoutineScheduler::DropAllOwnedBy(const Behaviour* owner) {
    StopAllOwnedBy(owner);
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        auto h = slots_[i].handle;
        if (h && h.promise().owner == owner && !h.promise().started) Finish(h);
    }
}

void RoutineScheduler::Tick() {
    ++tickDepth_;
    const size_t count = running_.size();
    const int64_t frame = clock_.frame;
    const double now[2] = {clock_.scaledTime, clock_.realTime};
    for (size_t i = 0; i < count; ++i) {
        // No reference into running_ is kept across a step: a step may start routines.
        const Running& e = running_[i];
        if (!e.handle || frame <= e.sinceFrame || now[e.realClock] < e.resumeAt) continue;
        if (e.hasTest) {
            const detail::RoutinePromise& p = e.handle.promise();
            if (!p.test(p.testData)) continue;
        }
        Resume(e.handle);
    }
    --tickDepth_;
    if (tickDepth_ == 0) Compact();
}

void RoutineScheduler::Compact() {
    if (!needsCompaction_) return;
    size_t out = 0;
    for (size_t i = 0; i < running_.size(); ++i) {
        if (!running_[i].handle) continue;
        running_[i].handle.promise().runIndex = static_cast<int32_t>(out);
        running_[out++] = running_[i];
    }
    running_.resize(out);
    needsCompaction_ = false;
}

}  // namespace engine
