#pragma once
// Keeps every routine's coroutine frame and resumes waiting routines in the routine phase of
// the frame loop. Routines without an owning behaviour (started through the engine's routine
// host) survive scene switches.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/core/routine_timers.hpp"
#include "engine/core/time.hpp"

namespace engine {

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const Clock& clock) : clock_(clock) { active_ = this; }
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Gives a newly made routine its slot (RoutinePromise::get_return_object).
    Routine Adopt(detail::RoutineHandle handle) {
        if (freeCount_ == 0) [[unlikely]]
            return AdoptInNewSlot(handle);
        const uint32_t index = freeSlots_[--freeCount_];
        slots_[index].handle = handle;
        return Routine(index, slots_[index].generation);
    }
    // Starts an unstarted routine; its first step runs before this returns. `owner` becomes the
    // owner when the routine has none yet (a free coroutine started by a behaviour).
    bool Start(Routine routine, Behaviour* owner);
    void Stop(Routine routine);
    void StopAllOwnedBy(const Behaviour* owner);
    // Frees every frame owned by `owner`, unstarted ones included (the owner is going away).
    void DropAllOwnedBy(const Behaviour* owner);

    // The routine phase, once a frame: resumes, in start order, every routine whose wait is
    // over. Routines started during the phase wait for the next frame.
    void Tick();

    bool IsPending(Routine r) const;
    bool IsRunning(Routine r) const;
    size_t RunningCount() const;

    const Clock& clock() const { return clock_; }
    // The scheduler of the current engine (routines reach it without a lookup).
    static RoutineScheduler& Active() { return *active_; }

  private:
    struct Slot {
        detail::RoutineHandle handle;
        uint32_t generation = 1;
    };

    // Started routines are kept in start order in `running_`. The routine phase walks only
    // the entries marked in `visit_`, which are all but those of routines waiting on time:
    // these sit unmarked in one of the two timer queues until their time comes, so a sleeping
    // routine costs a tick nothing.
    //
    // A routine is marked while it runs a step. Ending the step on a frame wait therefore
    // leaves nothing to record; a condition wait records its test in the entry, which the
    // phase clears when the test passes; a timed wait unmarks the entry and queues a timer.
    //
    // A wait begun in frame F ends in a later frame. The only steps that run outside the
    // routine phase are first steps, in Start, and the routines started in a frame are the
    // newest entries: the phase of frame F leaves out the entries from `firstOfFrame_` on when
    // they were added in F (`appendFrame_`). Entries added during the phase itself are beyond
    // the count it walks.
    //
    // A timed wait resumes in the first frame whose clock is at its due time or later. Its
    // timer names the routine by slot and generation, so the timer of a routine stopped
    // meanwhile is recognised as stale and dropped when it comes up.
    struct Running {
        detail::RoutineHandle handle;  // empty marks a removed entry
        // The condition of a condition wait: a copy of it, or where it lies in the frame
        // (see kConditionCopied). No test: a frame wait, or a timed wait whose time is up.
        bool (*test)(const void* condition) = nullptr;
        alignas(8) unsigned char condition[8] = {};
        uint32_t slot = 0;
    };

    void StartTimer(detail::RoutinePromise& p, bool real, double seconds);
    void TakeDueTimers(detail::TimerQueue& timers, double now, size_t visible);
    void Mark(size_t index) { visit_[index >> 6] |= uint64_t{1} << (index & 63); }
    void Unmark(size_t index) { visit_[index >> 6] &= ~(uint64_t{1} << (index & 63)); }
    bool Marked(size_t index) const { return (visit_[index >> 6] >> (index & 63)) & 1; }

    Routine AdoptInNewSlot(detail::RoutineHandle handle);
    void GrowRunning();
    detail::RoutineHandle Find(Routine r) const;
    // Runs one step; finishes the routine when the step ended it or stopped it.
    void Resume(detail::RoutineHandle h);
    inline static RoutineScheduler* active_ = nullptr;
    friend void detail::BeginWait(detail::RoutineHandle, WaitKind, double);
    template <class Condition>
    friend void detail::BeginConditionWait(detail::RoutineHandle, const Condition&);
    // Frees the routine's frame and slot; a started routine leaves the run list.
    void Finish(detail::RoutineHandle h, uint32_t slot);
    void Finish(detail::RoutineHandle h) { Finish(h, running_[h.promise().runIndex].slot); }
    void Compact();

    const Clock& clock_;
    std::vector<Slot> slots_{1};  // slot 0 is never used
    // The lists below are sized ahead and filled up to a count, so that starting and ending a
    // routine never meet a growing vector.
    std::vector<uint32_t> freeSlots_;  // as long as slots_
    size_t freeCount_ = 0;
    std::vector<Running> running_;
    size_t runningSize_ = 0;
    std::vector<uint64_t> visit_;  // one bit per entry of running_
    detail::TimerQueue scaledTimers_;
    detail::TimerQueue realTimers_;
    size_t liveTimers_ = 0;  // queued timers, in both queues, that are not stale
    size_t holes_ = 0;       // removed entries not yet closed up
    size_t firstOfFrame_ = 0;
    int64_t appendFrame_ = -1;
    int tickDepth_ = 0;
};

}  // namespace engine

namespace engine::detail {
inline Routine RoutinePromise::get_return_object() {
    return RoutineScheduler::Active().Adopt(RoutineHandle::from_promise(*this));
}
inline void BeginWait(RoutineHandle h, WaitKind kind, double seconds) {
    // A frame wait needs no record (see RoutineScheduler::Running), and neither does a wait
    // of no more than the tolerance, which is over in the next frame as the clocks never run
    // back, nor a NaN one.
    if (kind == WaitKind::Frame || !(seconds > kTimeEpsilon)) return;
    RoutineScheduler::active_->StartTimer(h.promise(), kind == WaitKind::RealSeconds, seconds);
}

template <class Condition>
void BeginConditionWait(RoutineHandle h, const Condition& condition) {
    RoutineScheduler::Running& e = RoutineScheduler::active_->running_[h.promise().runIndex];
    if constexpr (kConditionCopied<Condition>) {
        std::memcpy(e.condition, &condition, sizeof(Condition));
        e.test = [](const void* c) {
            return static_cast<bool>((*std::launder(static_cast<const Condition*>(c)))());
        };
    } else {
        const Condition* where = &condition;  // in the awaiter, in the suspended frame
        std::memcpy(e.condition, &where, sizeof where);
        e.test = [](const void* c) {
            const Condition* where;
            std::memcpy(&where, c, sizeof where);
            return static_cast<bool>((*where)());
        };
    }
}
}  // namespace engine::detail
