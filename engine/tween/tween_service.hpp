#pragma once
// The service that owns and advances every tween of the current engine.
//
// A handle names a slot of a pool (vectors of plain records with a first-in-first-out free
// list, so a slot is reused as late as possible). The per-frame pass walks a compact list of
// the running tweens in creation order, which makes the last-created of several tweens on one
// property win. Floats behind a pointer and positions and scales of objects in the middle of a
// play, the common cases, are gathered in runs whose curves are evaluated a batch at a time and
// written without leaving the loop; everything else goes through a switch over target kinds.
// Callbacks and the rarely used parts of a tween (getters, setters, property names) sit in
// tables that never move, so a callback can create or kill tweens, itself included, while it
// runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/handle.hpp"
#include "engine/math/easing.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/tween.hpp"

namespace engine {

namespace tween_detail {

// What a tween writes. Object kinds hold their target as an ObjectId.
enum class Target : uint8_t {
    Float,  // a float written through a pointer (the fast path)
    FloatAccessor,
    Vec3Accessor,
    Position,
    PositionAxis,
    Rotation,
    Scale,
    Jump,
    MaterialColor,
    MaterialNamedColor,
    ImageColor,
    ImageAlpha,
    ImageFill,
    CanvasAlpha,
};

enum class State : uint8_t { Waiting, Playing, Ended };

// Flags of a tween the pass tests on every update.
inline constexpr uint8_t kUnscaled = 1;  // must stay 1: it indexes the pair of frame times
inline constexpr uint8_t kHasUpdate = 2;
inline constexpr uint8_t kBackward = 4;  // a yo-yo's return leg
inline constexpr uint8_t kOwned = 8;     // tied to an owner that may be destroyed
// A playing float, position or scale without owner: the pass's fast path.
inline constexpr uint8_t kRunnable = 16;

// Scalar kinds keep their values in Hot::from and Hot::to, vector kinds in Detail.
constexpr bool IsScalar(Target t) {
    return t == Target::Float || t == Target::FloatAccessor || t == Target::PositionAxis ||
           t == Target::ImageAlpha || t == Target::ImageFill || t == Target::CanvasAlpha;
}

// What the frame pass reads for every tween, kept to a cache line and in creation order.
// Until the tween starts, `to` holds the value given at creation.
struct Hot {
    double elapsed = 0;      // seconds into the current play; before the start, of the delay
    double end = 0;          // a play is over once elapsed >= end (duration - kTimeEpsilon)
    float* value = nullptr;  // Target::Float
    float duration = 0;
    // progress = offset + elapsed * scale: 1 / duration forwards, and 1 - elapsed / duration
    // on a yo-yo's return leg; 0 for a zero duration.
    float scale = 0;
    float offset = 0;
    float from = 0;
    float to = 0;
    TweenCallback* update = nullptr;  // the slot's OnUpdate, once one is set
    uint32_t slot = 0;
    Target target = Target::Float;
    Ease ease = Ease::OutQuad;
    State state = State::Waiting;
    uint8_t flags = 0;
};

// The rest of a tween, by handle slot; it outlives the tween until the slot is reused, so a
// handle can still tell whether its tween completed. For vector kinds `to` holds the given
// value until the start (Euler degrees for rotations). Rotations of mode Fast keep
// quaternions as (x, y, z, w); LocalAxisAdd keeps the start quaternion in `from` and the added
// angles in `to`; Jump keeps its height in from.w and its hop count in to.w.
struct Detail {
    Vec4 from{0.0f};
    Vec4 to{0.0f};
    ObjectId object;  // object kinds: what is written
    ObjectId owner;   // zero: none; otherwise its destruction stops the tween
    float delay = 0;
    int32_t loops = 1;  // total plays, -1 endless
    int32_t playsDone = 0;
    uint32_t generation = 0;    // of the tween now (or last) in this slot
    uint32_t hot = 0;           // its index in the pass list while it runs
    uint32_t createdFrame = 0;  // low bits of the frame count; only compared for equality
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    uint8_t axis = 0;
    bool local = false;
    bool relative = false;
    bool running = false;
    bool completed = false;
};

// The cold data of a tween, at a fixed address for the life of the service. (OnUpdate callbacks run
// every frame and sit in a compact table of their own.)
struct Extras {
    TweenCallback onPlay;
    TweenCallback onComplete;
    std::function<float()> getFloat;
    std::function<void(float)> setFloat;
    std::function<Vec3()> getVec3;
    std::function<void(Vec3)> setVec3;
    std::string property;
    uint32_t nextFree = 0;
};

// Numbers in log messages, without trailing zeros.
std::string FormatNumber(double value);

}  // namespace tween_detail

class TweenService : public System {
  public:
    explicit TweenService(Engine& engine);
    ~TweenService() override;
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    // The current engine's service, created on first use.
    static TweenService& Current();

    void OnPhase(Phase phase) override;

    // Grows the pool so that `count` tweens can run at once without allocating.
    void Reserve(size_t count);
    // Tweens waiting for their delay or playing.
    size_t ActiveCount() const { return activeCount_; }
    size_t PoolSize() const { return details_.size() - 1; }
    void KillAll(bool complete = false);
    // Kills every tween that writes to `target` or is tied to it; returns how many.
    int KillTweensOf(const Entity& target, bool complete = false);

    // ---- for the Tweens:: creation functions ---------------------------------------------
    struct Created {
        Tween handle;
        tween_detail::Hot& hot;
        tween_detail::Detail& detail;
        tween_detail::Extras& extras;
    };
    // A waiting tween with default settings; its end value and target are for the caller to
    // fill. The references stay valid until the next tween is created.
    Created Create(tween_detail::Target target, float duration);

  private:
    friend class Tween;
    static constexpr size_t kPerChunk = 256;

    static TweenService* current_;
    // The current engine's service if it has one; handles never create a service.
    static TweenService* Existing() { return current_; }

    bool IsLive(uint32_t slot, uint32_t generation) const;
    // The pass-list entry of a running tween, or null.
    tween_detail::Hot* Live(Tween handle);
    tween_detail::Detail* DetailOf(Tween handle);
    tween_detail::Extras& ExtrasOf(uint32_t slot) {
        return chunks_[slot / kPerChunk][slot % kPerChunk];
    }
    TweenCallback& UpdateOf(uint32_t slot) {
        return updateChunks_[slot / kPerChunk][slot % kPerChunk];
    }

    struct Run;
    void FlushRun(size_t first, size_t count, bool withCallbacks);
    template <class Eased>
    void WriteRun(size_t first, size_t count, bool withCallbacks, Eased eased);
    void Continue(size_t index);
    bool Start(size_t index);
    bool ReadStart(size_t index);
    bool WriteAt(size_t index, double elapsed);
    bool Write(size_t index, float eased);
    bool WriteObject(size_t index, float eased);
    void EndPlay(size_t index);
    void Finish(size_t index, bool runUpdate);
    void Kill(uint32_t slot, uint32_t generation, bool complete);
    void End(uint32_t slot, bool completed);
    void RunUpdate(const tween_detail::Hot& h);
    [[gnu::noinline]] void ApplyReplacedUpdate(uint32_t slot);
    void SetUpdateCallback(uint32_t slot, TweenCallback callback);
    void SetLoops(uint32_t slot, int count, LoopType type);
    void Invoke(TweenCallback& callback);
    float ReadFloat(uint32_t slot);
    Vec3 ReadVec3(uint32_t slot);
    void WriteFloat(uint32_t slot, float value);
    void WriteVec3(uint32_t slot, Vec3 value);

    uint32_t TakeFreeSlot();
    void Grow(size_t count);
    void Free(uint32_t slot);
    void Leave();
    void Compact();

    Engine& engine_;
    std::vector<tween_detail::Hot> hot_;         // creation order; ended ones leave after a pass
    std::vector<tween_detail::Detail> details_;  // by slot; slot 0 is never used
    // By slot, in blocks that never move, so a running callback stays where it is.
    std::vector<std::unique_ptr<tween_detail::Extras[]>> chunks_;
    std::vector<std::unique_ptr<TweenCallback[]>> updateChunks_;
    std::vector<uint32_t> pendingFree_;
    std::unique_ptr<Run> run_;
    uint32_t freeHead_ = 0;  // 0: the free list is empty
    uint32_t freeTail_ = 0;
    size_t activeCount_ = 0;
    // Above zero while the pass or any callback runs; slots ended meanwhile are freed only
    // once it is back at zero, so nothing a running callback refers to goes away under it.
    int busy_ = 0;
    bool holes_ = false;
    uint32_t runningUpdate_ = 0;    // slot whose OnUpdate is running
    TweenCallback replacedUpdate_;  // what that callback set as its own successor
    uint32_t replacedGeneration_ = 0;
    bool updateReplaced_ = false;
};

}  // namespace engine
