#pragma once
// Routines: resumable steps written as C++ coroutines and owned by a behaviour.
//
//   Routine Blink() {
//       co_await WaitSeconds(0.5f);   // scaled time
//       co_await NextFrame();
//       co_await WaitUntil([this] { return ready; });
//   }
//   ...
//   capTemp = Blink();          // made, not started
//   StartRoutine(capTemp);      // first step runs at once
//
// A `Routine` value is a handle: copies name the same routine, and it reads as finished once
// the routine has ended or been stopped. The coroutine frame belongs to the engine's
// scheduler; waits record their state in the frame itself, so waiting never allocates.

#include <cstdint>
#include <new>
#include <type_traits>

#include "engine/core/coro.hpp"

namespace engine {

class Behaviour;
class RoutineScheduler;

namespace detail {
struct RoutinePromise;
}

class Routine {
  public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    // Made and not yet started, started and waiting, or neither (ended, stopped, empty).
    bool IsPending() const;
    bool IsRunning() const;
    bool IsEmpty() const { return slot_ == 0; }
    friend bool operator==(Routine, Routine) = default;

  private:
    friend class RoutineScheduler;
    Routine(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

enum class WaitKind : uint8_t { Frame, ScaledSeconds, RealSeconds, Until };

namespace detail {

void* AllocateRoutineFrame(size_t size);
void FreeRoutineFrame(void* frame, size_t size);

struct RoutinePromise {
    RoutinePromise() = default;
    // Coroutine operations of a behaviour receive the behaviour as their first argument:
    // the routine is owned by it from the moment it is made.
    template <class Self, class... Args>
    requires std::is_base_of_v<Behaviour, std::remove_cvref_t<Self>>
    explicit RoutinePromise(Self& self, Args&&...) : owner(&self) {}

    static void* operator new(size_t size) { return AllocateRoutineFrame(size); }
    static void operator delete(void* frame, size_t size) { FreeRoutineFrame(frame, size); }

    Routine get_return_object();
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    Behaviour* owner = nullptr;
    uint32_t slot = 0;
    int32_t runIndex = -1;  // entry in the scheduler's run list, which holds the wait
    bool started = false;
    bool stopRequested = false;
    bool executing = false;               // inside one of its steps (possibly nested)
    bool (*test)(const void*) = nullptr;  // the condition of a condition wait
    const void* testData = nullptr;
};

using RoutineHandle = coro::coroutine_handle<RoutinePromise>;

// Records the wait of the suspending routine; the routine phase tests it. Defined inline in
// routine_scheduler.hpp.
inline void BeginWait(RoutineHandle h, WaitKind kind, double seconds);
// The same for a condition wait: `test(data)` is asked once a frame from the next frame on.
inline void BeginConditionWait(RoutineHandle h, bool (*test)(const void*), const void* data);

}  // namespace detail

// Waits of scaled time. A wait of N seconds started in frame F resumes in the first later
// frame whose clock (at the frame's start) is at least clock(F) + N.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineHandle h) const {
        detail::BeginWait(h, WaitKind::ScaledSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

// The same on real time, which runs on while the time scale is 0.
struct WaitRealSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineHandle h) const {
        detail::BeginWait(h, WaitKind::RealSeconds, seconds);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineHandle h) const { detail::BeginWait(h, WaitKind::Frame, 0); }
    void await_resume() const noexcept {}
};

// Resumes in the first later frame in which the condition holds (tested in the routine phase).
template <class Condition>
struct WaitUntil {
    Condition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineHandle h) const {
        detail::BeginConditionWait(
            h,
            [](const void* data) {
                return static_cast<bool>((*static_cast<const Condition*>(data))());
            },
            &condition);
    }
    void await_resume() const noexcept {}
};
template <class Condition>
WaitUntil(Condition) -> WaitUntil<Condition>;

// Resumes once another routine has ended (or was stopped).
struct WaitForRoutine {
    Routine routine;
    bool await_ready() const noexcept { return !routine.IsRunning() && !routine.IsPending(); }
    void await_suspend(detail::RoutineHandle h) const;
    void await_resume() const noexcept {}
};

}  // namespace engine

#include "engine/core/routine_scheduler.hpp"  // the inline wait functions
