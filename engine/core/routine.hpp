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
// scheduler; a wait records its state in the scheduler's reused lists, so waiting never
// allocates.

#include <cstddef>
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

// Coroutine frames come from per-size free lists, so making a routine after warm-up costs no
// trip to the general allocator (and, inline, hardly more than a pointer swap). The lists are
// filled a slab at a time (routine_scheduler.cpp). Under AddressSanitizer every frame is a
// plain allocation, so that a use after the end is caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPoolRoutineFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPoolRoutineFrames = false;
#else
inline constexpr bool kPoolRoutineFrames = true;
#endif
#else
inline constexpr bool kPoolRoutineFrames = true;
#endif
inline constexpr size_t kRoutineFrameGrain = 16;
inline constexpr size_t kRoutineFrameClasses = 129;  // frames up to 2 KiB are pooled

struct RoutineFrame {
    RoutineFrame* next;  // while free
};
inline RoutineFrame* routineFrameLists[kRoutineFrameClasses] = {};  // one per size class
RoutineFrame* RefillRoutineFrames(size_t sizeClass);

inline void* AllocateRoutineFrame(size_t size) {
    const size_t c = (size + kRoutineFrameGrain - 1) / kRoutineFrameGrain;
    if (!kPoolRoutineFrames || c >= kRoutineFrameClasses) return ::operator new(size);
    RoutineFrame* frame = routineFrameLists[c];
    if (!frame) [[unlikely]]
        frame = RefillRoutineFrames(c);
    routineFrameLists[c] = frame->next;
    return frame;
}

inline void FreeRoutineFrame(void* frame, size_t size) {
    const size_t c = (size + kRoutineFrameGrain - 1) / kRoutineFrameGrain;
    if (!kPoolRoutineFrames || c >= kRoutineFrameClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<RoutineFrame*>(frame);
    f->next = routineFrameLists[c];
    routineFrameLists[c] = f;
}

// Bits of RoutinePromise::flags.
inline constexpr uint8_t kRoutineExecuting = 1;  // inside one of its steps (possibly nested)
inline constexpr uint8_t kRoutineStopped = 2;    // stopped during its step, or threw
inline constexpr uint8_t kRoutineEnded = 4;      // returned

struct RoutinePromise {
    RoutinePromise() = default;
    // Coroutine operations of a behaviour receive the behaviour as their first argument:
    // the routine is owned by it from the moment it is made.
    template <class Self, class... Args>
    requires std::is_base_of_v<Behaviour, std::remove_cvref_t<Self>>
    explicit RoutinePromise(Self& self, Args&&...) : owner(&self) {}

    static void* operator new(size_t size) { return AllocateRoutineFrame(size); }
    static void operator delete(void* frame, size_t size) { FreeRoutineFrame(frame, size); }

    inline Routine get_return_object();  // in routine_scheduler.hpp
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() { flags |= kRoutineEnded; }
    void unhandled_exception();

    // 16 bytes, so that the frame of a routine with a few locals fits one cache line. The
    // waits are kept by the scheduler.
    Behaviour* owner = nullptr;
    int32_t runIndex = -1;  // entry in the scheduler's run list; -1 until started
    uint8_t flags = 0;
};

using RoutineHandle = coro::coroutine_handle<RoutinePromise>;

// Records the wait of the suspending routine. Defined inline in routine_scheduler.hpp.
inline void BeginWait(RoutineHandle h, WaitKind kind, double seconds);
// The same for a condition wait: `condition()` is asked once a frame from the next frame on.
template <class Condition>
void BeginConditionWait(RoutineHandle h, const Condition& condition);

// A condition of at most 8 bytes that copies as bytes (a lambda capturing a pointer or a
// reference, say) is copied into the scheduler's run list, which then tests it without
// touching the routine's frame; any other is tested where it lies, in the awaiter in the frame.
template <class Condition>
inline constexpr bool kConditionCopied =
    sizeof(Condition) <= 8 && alignof(Condition) <= 8 && std::is_trivially_copyable_v<Condition>;

// The condition of WaitForRoutine.
struct RoutineOver {
    Routine routine;
    bool operator()() const { return !routine.IsRunning() && !routine.IsPending(); }
};
static_assert(kConditionCopied<RoutineOver>);  // WaitForRoutine hands over a temporary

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
//
// GCC 12 mishandles a temporary awaiter whose condition owns something (a lambda capturing a
// std::shared_ptr or a std::string by value): it copies the condition bit for bit and ends the
// copies, so what the condition owns is released more than once. Such a condition must be
// awaited through a named awaiter, `auto wait = WaitUntil{...}; co_await wait;`, or capture a
// pointer to a local of the routine instead (the frame keeps the local alive).
template <class Condition>
struct WaitUntil {
    Condition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineHandle h) const { detail::BeginConditionWait(h, condition); }
    void await_resume() const noexcept {}
};
template <class Condition>
WaitUntil(Condition) -> WaitUntil<Condition>;

// Resumes once another routine has ended (or was stopped).
struct WaitForRoutine {
    Routine routine;
    bool await_ready() const noexcept { return detail::RoutineOver{routine}(); }
    void await_suspend(detail::RoutineHandle h) const {
        detail::BeginConditionWait(h, detail::RoutineOver{routine});
    }
    void await_resume() const noexcept {}
};

}  // namespace engine

#include "engine/core/routine_scheduler.hpp"  // the inline wait functions
