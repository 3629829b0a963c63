#pragma once
// Keeps every routine's coroutine frame and resumes waiting routines in the routine phase of
// the frame loop. Routines without an owning behaviour (started through the engine's routine
// host) survive scene switches.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/routine.hpp"

namespace engine {

struct Clock;

class RoutineScheduler {
  public:
    explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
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

    detail::RoutineHandle Current() const { return current_; }
    const Clock& clock() const { return clock_; }

  private:
    struct Slot {
        detail::RoutineHandle handle;
        uint32_t generation = 1;
    };

    detail::RoutineHandle Find(Routine r) const;
    bool Ready(const detail::WaitState& wait) const;
    void Resume(detail::RoutineHandle h);
    void Finish(detail::RoutineHandle h);
    void Compact();

    const Clock& clock_;
    std::vector<Slot> slots_{1};  // slot 0 is never used
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> running_;  // slots in start order; 0 marks a removed entry
    size_t runningCount_ = 0;
    bool needsCompaction_ = false;
    int tickDepth_ = 0;
    detail::RoutineHandle current_;
};

}  // namespace engine
