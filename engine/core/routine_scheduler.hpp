#pragma once
// Keeps every routine's coroutine frame and resumes waiting routines in the routine phase of
// the frame loop. Routines without an owning behaviour (started through the engine's routine
// host) survive scene switches.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/routine.hpp"
#include "engine/core/time.hpp"

namespace engine {

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const Clock& clock) : clock_(clock) { active_ = this; }
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    Routine Adopt(detail::RoutineHandle handle);
    // Starts an unstarted routine; its first step runs before this returns. `owner` becomes the
    // owner when the routine has none yet (a free coroutine started by a behaviour).
    bool Start(Routine routine, Behaviour* owner);
    void Stop(Routine routine);
    void StopAllOwnedBy(const Behaviour* owner);
    // Frees every frame owned by `owner`, unstarted ones included (the owner is going away).
    void DropAllOwnedBy(const Behaviour* owner);

    // The routine phase: resumes, in start order, every routine whose wait is over. Routines
    // started during the phase wait for the next frame.
    void Tick();

    bool IsPending(Routine r) const;
    bool IsRunning(Routine r) const;
    size_t RunningCount() const;

    const Clock& clock() const { return clock_; }
    // The scheduler of the current engine (routines reach it without a lookup).
    static RoutineScheduler& Active() { return *active_; }

    void SetWait(detail::RoutineHandle h, WaitKind kind, double seconds) {
        Running& e = running_[h.promise().runIndex];
        e.sinceFrame = clock_.frame;
        e.hasTest = false;
        e.realClock = kind == WaitKind::RealSeconds;
        e.resumeAt = kind == WaitKind::Frame ? kAlways
                     : e.realClock           ? clock_.realTime + seconds - kTimeEpsilon
                                             : clock_.scaledTime + seconds - kTimeEpsilon;
    }
    void SetConditionWait(detail::RoutineHandle h, bool (*test)(const void*), const void* data) {
        detail::RoutinePromise& p = h.promise();
        Running& e = running_[p.runIndex];
        e.sinceFrame = clock_.frame;
        e.resumeAt = kAlways;
        e.realClock = false;
        e.hasTest = true;
        p.test = test;
        p.testData = data;
    }

  private:
    struct Slot {
        detail::RoutineHandle handle;
        uint32_t generation = 1;
    };
    // Started routines in start order, with their waits kept here rather than in the frames,
    // so the routine phase tests waits over one contiguous array. Every wait is the same test:
    // a later frame than `sinceFrame`, a clock at `resumeAt` or later, and the condition (kept
    // in the frame, as few routines wait on one). 32 bytes an entry.
    static constexpr double kAlways = -1e300;
    struct Running {
        detail::RoutineHandle handle;  // empty marks a removed entry
        int64_t sinceFrame = 0;
        double resumeAt = kAlways;
        bool realClock = false;
        bool hasTest = false;
    };

    detail::RoutineHandle Find(Routine r) const;
    void Resume(detail::RoutineHandle h);
    inline static RoutineScheduler* active_ = nullptr;
    friend void detail::BeginWait(detail::RoutineHandle, WaitKind, double);
    friend void detail::BeginConditionWait(detail::RoutineHandle, bool (*)(const void*),
                                           const void*);
    void Finish(detail::RoutineHandle h);
    void Compact();

    const Clock& clock_;
    std::vector<Slot> slots_{1};  // slot 0 is never used
    std::vector<uint32_t> freeSlots_;
    std::vector<Running> running_;
    size_t runningCount_ = 0;
    bool needsCompaction_ = false;
    int tickDepth_ = 0;
};

}  // namespace engine

namespace engine::detail {
inline void BeginWait(RoutineHandle h, WaitKind kind, double seconds) {
    RoutineScheduler::active_->SetWait(h, kind, seconds);
}
inline void BeginConditionWait(RoutineHandle h, bool (*test)(const void*), const void* data) {
    RoutineScheduler::active_->SetConditionWait(h, test, data);
}
}  // namespace engine::detail
