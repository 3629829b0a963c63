#include "engine/core/routine_scheduler.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <exception>
#include <string>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"

namespace engine {
namespace detail {
namespace {
constexpr size_t kSlabBytes = 16 * 1024;
constexpr size_t kCacheLine = 64;
}  // namespace

// Carves a new slab into frames of class `c`, linked in address order, so that frames made
// together lie side by side and the routine phase walks them in address order. Slabs are kept
// for the life of the process, like the frames on the free lists.
RoutineFrame* RefillRoutineFrames(size_t c) {
    const size_t frameBytes = c * kRoutineFrameGrain;
    const size_t count = std::max<size_t>(kSlabBytes / frameBytes, 4);
    // Cache-line aligned, so that a frame of 64 bytes is one line.
    auto* slab =
        static_cast<std::byte*>(::operator new (frameBytes* count, std::align_val_t{kCacheLine}));
    RoutineFrame* head = nullptr;
    for (size_t i = count; i-- > 0;) {
        auto* f = reinterpret_cast<RoutineFrame*>(slab + i * frameBytes);
        f->next = head;
        head = f;
    }
    return head;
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
    flags |= kRoutineStopped;
}

}  // namespace detail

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

Routine RoutineScheduler::AdoptInNewSlot(detail::RoutineHandle handle) {
    const auto index = static_cast<uint32_t>(slots_.size());
    slots_.push_back(Slot{handle});
    freeSlots_.resize(slots_.size());  // room for every slot to be free at once
    return Routine(index, slots_[index].generation);
}

void RoutineScheduler::GrowRunning() {
    running_.resize(std::max<size_t>(64, running_.size() * 2));
    visit_.resize(running_.size() / 64);
}

detail::RoutineHandle RoutineScheduler::Find(Routine r) const {
    if (r.slot_ == 0 || r.slot_ >= slots_.size()) return {};
    const Slot& s = slots_[r.slot_];
    return s.generation == r.generation_ ? s.handle : detail::RoutineHandle{};
}

bool RoutineScheduler::IsPending(Routine r) const {
    auto h = Find(r);
    return h && h.promise().runIndex < 0;
}

bool RoutineScheduler::IsRunning(Routine r) const {
    auto h = Find(r);
    return h && h.promise().runIndex >= 0;
}

size_t RoutineScheduler::RunningCount() const {
    return runningSize_ - holes_;
}

bool RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    auto h = Find(routine);
    if (!h || h.promise().runIndex >= 0) return false;
    detail::RoutinePromise& p = h.promise();
    if (!p.owner) p.owner = owner;
    const size_t index = runningSize_;
    if (clock_.frame != appendFrame_) {
        appendFrame_ = clock_.frame;
        firstOfFrame_ = index;
    }
    if (index == running_.size()) [[unlikely]]
        GrowRunning();
    Running& e = running_[index];  // field by field: a whole-struct copy stalls the stores
    e.handle = h;
    e.test = nullptr;
    e.slot = routine.slot_;
    runningSize_ = index + 1;
    p.runIndex = static_cast<int32_t>(index);
    Mark(index);
    if (p.owner) ++p.owner->runningRoutines_;
    Resume(h);
    return true;
}

void RoutineScheduler::Resume(detail::RoutineHandle h) {
    detail::RoutinePromise& p = h.promise();
    // Neither stopped nor ended: those are finished before they could be resumed again.
    p.flags = detail::kRoutineExecuting;
    h.resume();
    if (p.flags != detail::kRoutineExecuting) [[unlikely]] {
        Finish(h);
        return;
    }
    p.flags = 0;
}

void RoutineScheduler::Finish(detail::RoutineHandle h, uint32_t slot) {
    detail::RoutinePromise& p = h.promise();
    if (p.runIndex >= 0) {
        const auto index = static_cast<size_t>(p.runIndex);
        if (!Marked(index)) [[unlikely]]
            --liveTimers_;  // it was waiting on time: its timer is now stale
        Unmark(index);
        if (index + 1 == runningSize_ && tickDepth_ == 0) {
            runningSize_ = index;  // the common case of a routine that ends in its first step
            firstOfFrame_ = std::min(firstOfFrame_, index);
        } else {
            running_[index].handle = {};
            ++holes_;
        }
        if (p.owner) --p.owner->runningRoutines_;
    }
    Slot& s = slots_[slot];
    ++s.generation;
    s.handle = {};
    freeSlots_[freeCount_++] = slot;
    h.destroy();
    if (tickDepth_ == 0 && holes_ != 0) Compact();
}

void RoutineScheduler::Stop(Routine routine) {
    auto h = Find(routine);
    if (!h || h.promise().runIndex < 0) return;
    if (h.promise().flags & detail::kRoutineExecuting) {
        h.promise().flags |= detail::kRoutineStopped;  // the running step finishes first
        return;
    }
    Finish(h, routine.slot_);
}

void RoutineScheduler::StopAllOwnedBy(const Behaviour* owner) {
    if (owner->runningRoutines_ == 0) return;
    ++tickDepth_;
    for (size_t i = 0; i < runningSize_; ++i) {
        const Running& e = running_[i];
        if (!e.handle || e.handle.promise().owner != owner) continue;
        if (e.handle.promise().flags & detail::kRoutineExecuting) {
            e.handle.promise().flags |= detail::kRoutineStopped;
        } else {
            Finish(e.handle, e.slot);
        }
    }
    --tickDepth_;
    if (tickDepth_ == 0 && holes_ != 0) Compact();
}

void RoutineScheduler::DropAllOwnedBy(const Behaviour* owner) {
    StopAllOwnedBy(owner);
    for (uint32_t i = 1; i < slots_.size(); ++i) {
        auto h = slots_[i].handle;
        if (h && h.promise().owner == owner && h.promise().runIndex < 0) Finish(h, i);
    }
}

// ---- timers ---------------------------------------------------------------------------------

void RoutineScheduler::StartTimer(detail::RoutinePromise& p, bool real, double seconds) {
    const auto index = static_cast<size_t>(p.runIndex);
    Unmark(index);
    // Stopped routines leave stale timers behind; they are swept once they make up half of
    // the queued ones, so the queues stay within twice the live timers.
    const size_t queued = scaledTimers_.size() + realTimers_.size();
    if (queued >= 64 && queued >= 2 * liveTimers_) [[unlikely]] {
        auto stale = [this](const detail::RoutineTimer& t) {
            return slots_[t.slot].generation != t.generation;
        };
        scaledTimers_.Sweep(stale);
        realTimers_.Sweep(stale);
        liveTimers_ = scaledTimers_.size() + realTimers_.size();
    }
    const uint32_t slot = running_[index].slot;
    const double due = (real ? clock_.realTime : clock_.scaledTime) + seconds - kTimeEpsilon;
    (real ? realTimers_ : scaledTimers_)
        .Push({detail::TimerQueue::Key(due), slot, slots_[slot].generation});
    ++liveTimers_;
}

// Marks the routines whose time is up. Those whose wait began in this frame, before the routine
// phase (a first step, with the clock moved within the frame), stay for a later frame.
void RoutineScheduler::TakeDueTimers(detail::TimerQueue& timers, double now, size_t visible) {
    if (timers.size() == 0) return;
    timers.TakeDue(detail::TimerQueue::Key(now), [&](const detail::RoutineTimer& due) {
        const Slot& s = slots_[due.slot];
        if (s.generation != due.generation) return true;  // the routine was stopped meanwhile
        const auto index = static_cast<size_t>(s.handle.promise().runIndex);
        if (index >= visible) [[unlikely]]
            return false;
        --liveTimers_;
        Mark(index);
        return true;
    });
}

// ---- the routine phase ----------------------------------------------------------------------

void RoutineScheduler::Tick() {
    ++tickDepth_;
    const size_t count = appendFrame_ == clock_.frame ? firstOfFrame_ : runningSize_;
    TakeDueTimers(scaledTimers_, clock_.scaledTime, count);
    TakeDueTimers(realTimers_, clock_.realTime, count);
    const size_t words = (count + 63) / 64;
    for (size_t k = 0; k < words; ++k) {
        uint64_t bits = visit_[k];
        if (k + 1 == words && count % 64 != 0) bits &= (uint64_t{1} << (count % 64)) - 1;
        while (bits != 0) {
            const size_t i = k * 64 + static_cast<unsigned>(std::countr_zero(bits));
            bits &= bits - 1;
            // No reference into the lists is kept across a call out: a step, or even a
            // condition, may start routines.
            Running& e = running_[i];
            const detail::RoutineHandle h = e.handle;
            if (!h) continue;  // stopped earlier in this phase
            if (e.test) {
                alignas(8) unsigned char condition[sizeof e.condition];
                std::memcpy(condition, e.condition, sizeof condition);
                if (!e.test(condition)) continue;
                running_[i].test = nullptr;
            }
            Resume(h);
        }
    }
    --tickDepth_;
    if (tickDepth_ == 0 && holes_ != 0) Compact();
}

// Removed entries cost the routine phase nothing (they are unmarked), so the list is closed up
// only once they make up half of it. Marks move with their entries.
void RoutineScheduler::Compact() {
    if (holes_ * 2 < runningSize_) return;
    size_t out = 0;
    size_t firstOfFrame = runningSize_;
    for (size_t i = 0; i < runningSize_; ++i) {
        if (i == firstOfFrame_) firstOfFrame = out;
        const bool marked = Marked(i);
        Unmark(i);
        if (!running_[i].handle) continue;
        running_[i].handle.promise().runIndex = static_cast<int32_t>(out);
        if (marked) Mark(out);
        running_[out++] = running_[i];
    }
    firstOfFrame_ = std::min(firstOfFrame, out);
    runningSize_ = out;
    holes_ = 0;
}

}  // namespace engine
