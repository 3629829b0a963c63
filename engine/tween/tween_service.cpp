#include "engine/tween/tween_service.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "engine/core/time.hpp"
#include "engine/log/log.hpp"
#include "engine/math/rotation.hpp"
#include "engine/render/material.hpp"
#include "engine/tween/ease_curves.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"

namespace engine {

using tween_detail::Detail;
using tween_detail::EaseAt;
using tween_detail::Extras;
using tween_detail::Hot;
using tween_detail::IsScalar;
using tween_detail::kBackward;
using tween_detail::kHasUpdate;
using tween_detail::kOwned;
using tween_detail::kRunnable;
using tween_detail::kUnscaled;
using tween_detail::State;
using tween_detail::Target;

static_assert(sizeof(Hot) <= 64, "the pass reads one cache line per tween");

// The service constructed last, kept as a shortcut for Current. It may belong to another engine
// than the current one, so Current compares engines before using it.
TweenService* TweenService::current_ = nullptr;

// "%g" gives at most six significant digits, so even "-1.23457e-308" fits the buffer with plenty
// of room.
std::string tween_detail::FormatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

namespace {

// Process-wide, so that a handle kept from an earlier engine never matches a tween of a later
// one. 0 is never handed out: it is the empty handle's generation.
uint32_t g_nextGeneration = 1;

// Skips 0 on wrap-around: after 4294967295 is handed out the counter overflows to 0 and is set to
// 1 at once.
uint32_t NextGeneration() {
    const uint32_t generation = g_nextGeneration++;
    if (g_nextGeneration == 0) g_nextGeneration = 1;
    return generation;
}

// Exact at both ends, so the last update writes precisely the end value.
float Lerp(float a, float b, float t) {
    // Without the test, rounding could miss the end: from a = 1e8 to b = 1, b - a rounds to -1e8
    // in float, and the sum would be 0 instead of 1.
    return t == 1.0f ? b : a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}
Vec4 Lerp(Vec4 a, Vec4 b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}

// Stores a rotation in the same Vec4 fields that positions and colours use. The order is x, y, z,
// w, while the Quat constructor in Unpack takes w first; the two functions must stay in step.
Vec4 Pack(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat Unpack(Vec4 v) {
    return Quat(v.w, v.x, v.y, v.z);
}

// Changes the bit and nothing else. After changing kOwned or kBackward the caller has to run
// Refresh, because kRunnable, scale and offset are derived from them.
void SetFlag(Hot& h, uint8_t flag, bool on) {
    h.flags = static_cast<uint8_t>(on ? h.flags | flag : h.flags & ~flag);
}

// Derives what the fast path reads from the state, the target and the flags.
// The object kinds the pass's fast path writes besides plain floats: a position, one axis of
// it, or a scale, none of which runs user code.
bool RunsInBatches(Target t) {
    return t == Target::Float || t == Target::Position || t == Target::PositionAxis ||
           t == Target::Scale;
}

// An object tween's progress in a batch, worked out exactly as TweenService::WriteAt does, so
// that the fast path writes the same bits as a tween updated on its own.
float ObjectProgress(const Hot& h, double elapsed) {
    double progress = elapsed / h.duration;
    if (h.flags & kBackward) progress = 1.0 - progress;
    return static_cast<float>(progress);
}

void Refresh(Hot& h) {
    SetFlag(h, kRunnable,
            RunsInBatches(h.target) && h.state == State::Playing && (h.flags & kOwned) == 0 &&
                h.duration > 0);
    const float inverse = h.duration > 0 ? 1.0f / h.duration : 0.0f;
    const bool backward = (h.flags & kBackward) != 0;
    h.scale = backward ? -inverse : inverse;
    h.offset = backward ? 1.0f : 0.0f;
}

// Needed after every change to playsDone or loopType. Under Yoyo the plays that begin with an odd
// playsDone run backwards: the second, the fourth and so on.
void UpdateDirection(Hot& h, const Detail& d) {
    SetFlag(h, kBackward, d.loopType == LoopType::Yoyo && (d.playsDone & 1) != 0);
    Refresh(h);
}

void ShiftForNextPlay(Hot& h, Detail& d);

// Moves on to the following play but leaves h.elapsed alone; callers set it to the time left over
// from the play that ended. No user code runs here, so their references stay good.
void BeginNextPlay(Hot& h, Detail& d) {
    ++d.playsDone;
    if (d.loopType == LoopType::Incremental) ShiftForNextPlay(h, d);
    UpdateDirection(h, d);
}

// The `numJumps` hops ride on the eased straight line; each is a parabola of height `power`.
Vec3 JumpAt(const Detail& d, float eased) {
    // For a jump, from.w holds the hop height and to.w the number of hops, so only the first three
    // components are interpolated.
    Vec3 p = Lerp(Vec3(d.from), Vec3(d.to), eased);
    const float phase = eased * d.to.w;
    // The fraction is the position within the current hop, and 4u(1 - u) peaks at 1 when u is 0.5.
    // With 2 hops, eased 0.25 gives phase 0.5 and the full height; eased 1 gives phase 2, u = 0
    // and no height, which is why the object lands on the target.
    const float u = phase - std::floor(phase);
    p.y += d.from.w * 4.0f * u * (1.0f - u);
    return p;
}

// What d.to means depends on the mode: a packed quaternion for Fast, Euler angles for
// FastBeyond360, and the angles to add for LocalAxisAdd. ReadStart puts it into that form before
// the first write.
Quat RotationAt(const Detail& d, float eased) {
    switch (d.rotateMode) {
        case RotateMode::Fast:
            // The ends bypass the slerp so that the stored rotations are returned exactly as they
            // are.
            if (eased == 0.0f) return Unpack(d.from);
            if (eased == 1.0f) return Unpack(d.to);
            return SlerpShortest(Unpack(d.from), Unpack(d.to), eased);
        case RotateMode::FastBeyond360:
            return EulerToQuat(LerpEuler(Vec3(d.from), Vec3(d.to), eased));
        case RotateMode::LocalAxisAdd:
            return Unpack(d.from) * EulerToQuat(Vec3(d.to) * eased);
    }
    return Unpack(d.from);
}

// An incremental loop's next play repeats the first play's change from where the last ended.
void ShiftForNextPlay(Hot& h, Detail& d) {
    if (IsScalar(h.target)) {
        // A play from 1 to 3 is followed by one from 3 to 5. The change is taken before h.from is
        // overwritten.
        const float change = h.to - h.from;
        h.from = h.to;
        h.to += change;
        return;
    }
    if (h.target == Target::Rotation && d.rotateMode == RotateMode::Fast) {
        const Quat start = Unpack(d.from);
        const Quat end = Unpack(d.to);
        d.from = d.to;
        // end * inverse(start) is the turn made by the play just finished; applying it to end
        // gives the next end. Normalizing keeps rounding errors from building up over many loops.
        d.to = Pack(glm::normalize((end * glm::inverse(start)) * end));
        return;
    }
    if (h.target == Target::Rotation && d.rotateMode == RotateMode::LocalAxisAdd) {
        // Only the start moves on. d.to holds the angles to add, which are the same for every
        // play.
        d.from = Pack(glm::normalize(Unpack(d.from) * EulerToQuat(Vec3(d.to))));
        return;
    }
    // Saved first because the whole-vector arithmetic below also runs over w, where a jump keeps
    // its height and hop count.
    const float height = d.from.w;
    const float hops = d.to.w;
    const Vec4 change = d.to - d.from;
    d.from = d.to;
    d.to += change;
    if (h.target == Target::Jump) {  // height and hop count are not coordinates
        d.from.w = height;
        d.to.w = hops;
    }
}

// Objects the object kinds write to; the id was taken from an object of the right type.
template <class T>
T* Resolve(ObjectId id) {
    // The cast is unchecked and relies on the target kind matching the id. A null result means
    // that the object is gone, and each caller has to test for it.
    return static_cast<T*>(ObjectTable::Resolve(id));
}

// The batched object kinds (see RunsInBatches): false when the object is gone.
bool WritePlacement(const Hot& h, const Detail& d, float eased) {
    SceneObject* o = Resolve<SceneObject>(d.object);
    if (!o) return false;
    if (h.target == Target::Scale) {
        o->SetLocalScale(Lerp(Vec3(d.from), Vec3(d.to), eased));
        return true;
    }
    Vec3 p;
    if (h.target == Target::Position) {
        p = Lerp(Vec3(d.from), Vec3(d.to), eased);
    } else {
        p = d.local ? o->LocalPosition() : o->Position();
        p[d.axis] = Lerp(h.from, h.to, eased);
    }
    d.local ? o->SetLocalPosition(p) : o->SetPosition(p);
    return true;
}

// Index 0 stands for "no owner", so a tween without one passes here.
bool OwnerAlive(const Detail& d) {
    return d.owner.index == 0 || ObjectTable::Resolve(d.owner) != nullptr;
}

// Keeps `busy` right even if the callback throws.
struct BusyScope {
    // While the count is above zero, End queues slots instead of freeing them, so a callable that
    // kills its own tween is not destroyed while it runs. The destructor only lowers the count;
    // the queue is emptied by Leave, which the surrounding pass or kill reaches later.
    explicit BusyScope(int& busy) : busy_(busy) { ++busy_; }
    ~BusyScope() { --busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    int& busy_;
};

}  // namespace

// ---- the pool -------------------------------------------------------------------------------

// Consecutive floats in the middle of a play, gathered so that their curves are evaluated a
// whole batch of one curve at a time (see FlushRun).
struct TweenService::Run {
    // Each curve has room for a full run, since all 256 entries may use the same curve.
    static constexpr size_t kCapacity = 256;
    Run() { Clear(); }
    void Clear() {
        // Resets just the write positions. The old values stay in place, and FlushRun depends on
        // that: it clears before WriteRun has read them.
        for (size_t ease = 0; ease < kEaseCount; ++ease) next[ease] = ease * kCapacity;
    }
    size_t Count(size_t ease) const { return next[ease] - ease * kCapacity; }

    // The run's progress values sorted by curve: curve e's go from e * kCapacity on (and are
    // turned into eased values there); next[e] is where its next one goes, and where[k] is where
    // entry k of the run went.
    float byCurve[kEaseCount * kCapacity];
    uint32_t next[kEaseCount];
    uint16_t where[kCapacity];
};

// details_ starts with one record so that slot 0 is never handed out. Slot 0 marks an empty
// handle, and 0 also ends the free list.
TweenService::TweenService(Engine& engine)
    : engine_(engine), details_(1), run_(std::make_unique<Run>()) {
    current_ = this;
}

TweenService::~TweenService() {
    // A newer service may have taken over current_, and that one must stay registered.
    if (current_ == this) current_ = nullptr;
}

TweenService& TweenService::Current() {
    Engine& engine = Engine::Current();
    if (current_ && &current_->engine_ == &engine) return *current_;
    return engine.GetService<TweenService>();
}

// Prepares for `count` tweens at once, so that creating them later does not have to enlarge the
// pool, the list or the queue of slots to free.
void TweenService::Reserve(size_t count) {
    if (PoolSize() < count) Grow(count - PoolSize());
    hot_.reserve(count);
    pendingFree_.reserve(count);
}

// References into details_ are invalid after this call. Extras and update callbacks live in
// separately allocated chunks and keep their addresses, which lets a list entry hold a pointer to
// its update callback.
void TweenService::Grow(size_t count) {
    const size_t first = details_.size();
    details_.resize(first + count);
    while (chunks_.size() * kPerChunk < details_.size()) {
        chunks_.push_back(std::make_unique<Extras[]>(kPerChunk));
        updateChunks_.push_back(std::make_unique<TweenCallback[]>(kPerChunk));
    }
    // Free appends, so the new slots come into use in ascending order.
    for (size_t slot = first; slot < details_.size(); ++slot) Free(static_cast<uint32_t>(slot));
}

uint32_t TweenService::TakeFreeSlot() {
    // Grows by at least 64 slots and otherwise doubles the pool: 64, 128, 256 and so on.
    if (freeHead_ == 0) Grow(std::max<size_t>(64, PoolSize()));
    const uint32_t slot = freeHead_;
    freeHead_ = ExtrasOf(slot).nextFree;
    // Once the last slot is taken the tail must be cleared too, or the next Free would link its
    // slot behind one in use and leave the head empty.
    if (freeHead_ == 0) freeTail_ = 0;
    return slot;
}

// Releases what the callbacks and accessors captured, then appends the slot to the end of the free
// list. The Detail record is left as it was, so a finished tween can still answer IsComplete and
// CompletedLoops until Create takes the slot again.
void TweenService::Free(uint32_t slot) {
    Extras& x = ExtrasOf(slot);
    x.onPlay.Reset();
    x.onComplete.Reset();
    UpdateOf(slot).Reset();
    x.getFloat = nullptr;
    x.setFloat = nullptr;
    x.getVec3 = nullptr;
    x.setVec3 = nullptr;
    x.property.clear();
    x.nextFree = 0;
    if (freeTail_ == 0) {
        freeHead_ = slot;
    } else {
        ExtrasOf(freeTail_).nextFree = slot;
    }
    freeTail_ = slot;
}

// The references in the result point into hot_ and details_, so they are good only until the next
// tween is created.
TweenService::Created TweenService::Create(Target target, float duration) {
    const uint32_t slot = TakeFreeSlot();
    Detail& d = details_[slot];
    // Clears what the slot's previous tween left behind; the new generation then makes the handles
    // to that tween stale.
    d = Detail{};
    d.generation = NextGeneration();
    d.running = true;
    d.hot = static_cast<uint32_t>(hot_.size());
    Hot& h = hot_.emplace_back();
    h.slot = slot;
    d.createdFrame = static_cast<uint32_t>(engine_.clock().frame);
    h.target = target;
    h.duration = duration;
    // Set slightly early, so that frame times whose sum falls a rounding error short of the
    // duration do not cost an extra frame. At duration 0 it is not above zero, and the first
    // update ends the play.
    h.end = double(duration) - kTimeEpsilon;
    Refresh(h);
    ++activeCount_;
    return {Tween(slot, d.generation), h, d, ExtrasOf(slot)};
}

// A matching generation is not enough: the record keeps it after the tween has ended, so `running`
// is tested as well.
bool TweenService::IsLive(uint32_t slot, uint32_t generation) const {
    if (slot == 0 || slot >= details_.size()) return false;
    const Detail& d = details_[slot];
    return d.generation == generation && d.running;
}

// The pointer goes into hot_ and must not be kept across anything that can create a tween or
// compact the list.
Hot* TweenService::Live(Tween handle) {
    return IsLive(handle.slot_, handle.generation_) ? &hot_[details_[handle.slot_].hot] : nullptr;
}

// Unlike Live this also finds a finished or killed tween, as long as its slot has not been given
// to a newer one.
Detail* TweenService::DetailOf(Tween handle) {
    if (handle.slot_ == 0 || handle.slot_ >= details_.size()) return nullptr;
    Detail& d = details_[handle.slot_];
    return d.generation == handle.generation_ ? &d : nullptr;
}

// ---- the frame pass -------------------------------------------------------------------------

// Only ever called within the pass or a kill, when busy_ is above zero already, and for a
// tween whose kHasUpdate flag is set. Update callbacks never nest: nothing a callback can do
// runs another tween's OnUpdate.
void TweenService::RunUpdate(const Hot& h) {
    const uint32_t slot = h.slot;  // h itself may move while the callback runs
    // Tells SetUpdateCallback that this slot's callable is executing, so a replacement is parked.
    // It has to be back at 0 before ApplyReplacedUpdate, which would otherwise park the
    // replacement again.
    runningUpdate_ = slot;
    h.update->CallNonEmpty();
    runningUpdate_ = 0;
    if (updateReplaced_) ApplyReplacedUpdate(slot);
}

void TweenService::OnPhase(Phase phase) {
    if (phase != Phase::Tweens) return;
    const Clock& clock = engine_.clock();
    const auto frame = static_cast<uint32_t>(clock.frame);
    const double scaled = clock.delta;
    const double unscaled = clock.unscaledDelta;
    ++busy_;
    // Tweens created by callbacks during the pass are appended beyond `count`: they wait for
    // the next frame like every tween created in this one.
    const size_t count = hot_.size();
    const double deltas[2] = {scaled, unscaled};  // indexed by the kUnscaled flag
    Run& batch = *run_;
    size_t i = 0;
    while (i < count) {
        // Gather a run of floats in the middle of a play (the common case), sorting their
        // progress by curve; anything else ends the run and is dealt with on its own, after the
        // run, so everything stays in order. No user code runs while gathering, so the list
        // stays where it is.
        Hot* const run = hot_.data() + i;
        const size_t capacity = std::min(count - i, Run::kCapacity);
        uint16_t* const where = batch.where;
        uint8_t flags = 0;
        size_t n = 0;
        for (; n < capacity; ++n) {
            Hot& h = run[n];
            if ((h.flags & kRunnable) == 0) break;
            double elapsed = h.elapsed + deltas[h.flags & kUnscaled];
            if (elapsed >= h.end) {
                // Into the next play without leaving the run, unless this was the last play or
                // the step is longer than a play (EndPlay sorts those out).
                Detail& d = details_[h.slot];
                elapsed -= h.duration;
                if ((d.loops >= 0 && d.playsDone + 1 >= d.loops) || elapsed >= h.end) break;
                BeginNextPlay(h, d);
                elapsed = std::max(0.0, elapsed);
            }
            h.elapsed = elapsed;
            const uint32_t at = batch.next[static_cast<size_t>(h.ease)]++;
            batch.byCurve[at] = h.target == Target::Float
                                    ? h.offset + static_cast<float>(elapsed) * h.scale
                                    : ObjectProgress(h, elapsed);
            where[n] = static_cast<uint16_t>(at);
            flags |= h.flags;
        }
        if (n > 0) FlushRun(i, n, (flags & kHasUpdate) != 0);
        i += n;
        if (n == capacity) continue;
        Hot& h = hot_[i];
        if (h.state == State::Ended) {  // perhaps killed by a callback of the run
            holes_ = true;
        } else if (h.state == State::Playing || details_[h.slot].createdFrame != frame) {
            h.elapsed += deltas[h.flags & kUnscaled];
            Continue(i);
        }
        ++i;
    }
    if (holes_) Compact();
    Leave();
}

// The curves are evaluated first, a whole batch per curve, then the values are written and the
// update callbacks run one tween at a time in creation order, as if each had been done on its
// own. (A callback that changes the curve of a later tween of the run takes effect a frame
// later.)
void TweenService::FlushRun(size_t first, size_t count, bool withCallbacks) {
    Run& run = *run_;
    for (size_t ease = 0; ease < kEaseCount; ++ease) {
        const size_t n = run.Count(ease);
        if (n == 0) continue;
        float* values = run.byCurve + ease * Run::kCapacity;
        tween_detail::EaseBatch(static_cast<Ease>(ease), values, values, n);
    }
    // Safe for the values about to be read, as only the write positions are reset; it leaves the
    // run ready for the next gathering.
    run.Clear();
    WriteRun(first, count, withCallbacks, [&run](size_t k) { return run.byCurve[run.where[k]]; });
}

template <class Eased>
void TweenService::WriteRun(size_t first, size_t count, bool withCallbacks, Eased eased) {
    // Objects are written as Write does (their target may be gone, which ends the tween); that
    // runs no user code, so the list stays where it is.
    if (!withCallbacks) {
        Hot* const hot = hot_.data() + first;
        for (size_t k = 0; k < count; ++k) {
            Hot& h = hot[k];
            if (h.target == Target::Float) {
                *h.value = h.from + (h.to - h.from) * eased(k);
            } else if (!WritePlacement(h, details_[h.slot], eased(k))) {
                End(h.slot, false);
            }
        }
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        Hot& h = hot_[first + k];                 // callbacks may have moved the list
        if (h.state != State::Playing) continue;  // killed by an earlier callback of the run
        if (h.target == Target::Float) {
            *h.value = h.from + (h.to - h.from) * eased(k);
        } else if (!WritePlacement(h, details_[h.slot], eased(k))) {
            End(h.slot, false);
            continue;
        }
        if (h.flags & kHasUpdate) RunUpdate(h);
    }
}

// Nested kills only lower the count. Slots are freed once no callable can be on the call stack any
// more.
void TweenService::Leave() {
    if (--busy_ > 0) return;
    for (const uint32_t slot : pendingFree_) Free(slot);
    pendingFree_.clear();
}

// Closes the gaps while keeping creation order, and corrects d.hot for entries that move.
void TweenService::Compact() {
    size_t kept = 0;
    for (size_t i = 0; i < hot_.size(); ++i) {
        // Must come before h.slot is used: a tween killed outside the pass frees its slot at once,
        // so that slot may already belong to a newer tween whose d.hot must not be changed.
        if (hot_[i].state == State::Ended) continue;
        if (kept != i) hot_[kept] = hot_[i];
        details_[hot_[kept].slot].hot = static_cast<uint32_t>(kept);
        ++kept;
    }
    hot_.resize(kept);
    holes_ = false;
}

// Every step that can run user code (callbacks, getters, setters) re-reads the entry by index
// afterwards: the code may have created tweens, which can move the list, or killed this one.
void TweenService::Continue(size_t index) {
    Hot* h = &hot_[index];
    // While waiting, elapsed counts the delay. The excess carries over into the play: with a delay
    // of 0.5 s and steps of 0.2 s, the third update reaches 0.6 and starts the tween at 0.1.
    if (h->state == State::Waiting) {
        const float delay = details_[h->slot].delay;
        if (h->elapsed < delay - kTimeEpsilon) return;
        h->elapsed = std::max(0.0, h->elapsed - delay);
        if (!Start(index)) return;
        h = &hot_[index];
    }
    // Reached by tweens outside the fast path, by a step that ends a last play or covers more than
    // one, and by plays of zero length.
    if (h->elapsed >= h->end) {
        EndPlay(index);
        return;
    }
    if (!WriteAt(index, h->elapsed)) return;
    if (hot_[index].flags & kHasUpdate) RunUpdate(hot_[index]);
}

// Reads the start value, then marks the tween as playing and runs OnPlay. False means the tween is
// over and the caller must not touch its entry any further.
bool TweenService::Start(size_t index) {
    const uint32_t slot = hot_[index].slot;
    const uint32_t generation = details_[slot].generation;
    if (!ReadStart(index)) {
        // A getter may have killed the tween already. Ending it twice would count it off twice and
        // put its slot on the free list twice.
        if (IsLive(slot, generation)) End(slot, false);
        return false;
    }
    hot_[index].state = State::Playing;
    Refresh(hot_[index]);
    Extras& x = ExtrasOf(slot);
    if (x.onPlay) {
        // Moved out because it runs only once, and so that the callback can replace OnPlay without
        // destroying itself.
        TweenCallback callback = std::move(x.onPlay);
        Invoke(callback);
    }
    return IsLive(slot, generation);
}

void TweenService::EndPlay(size_t index) {
    for (;;) {
        Hot& h = hot_[index];
        Detail& d = details_[h.slot];
        // >= and not ==, because SetLoops may have lowered the count below the plays already done.
        if (d.loops >= 0 && d.playsDone + 1 >= d.loops) {
            Finish(index, true);
            return;
        }
        // A finite tween may finish several plays in one step. With duration 1, 3 loops and 2.5 s
        // elapsed, 1.5 s and then 0.5 s are left over, and the value written is that of the third
        // play at 0.5 s.
        const double overshoot = std::max(0.0, h.elapsed - h.duration);
        BeginNextPlay(h, d);
        h.elapsed = overshoot;
        if (d.loops < 0) {
            // An endless tween finishes at most one play per update; the rest of a long step
            // only keeps the phase.
            if (overshoot >= h.end) {
                // With 2.5 s left over and a duration of 1 s the play goes on at 0.5 s. The plays
                // skipped are not counted, and a zero duration leaves the loop instead of
                // repeating for ever.
                h.elapsed = h.duration > 0 ? std::fmod(overshoot, double(h.duration)) : 0.0;
            }
            break;
        }
        if (h.elapsed < h.end) break;
    }
    if (!WriteAt(index, hot_[index].elapsed)) return;
    if (hot_[index].flags & kHasUpdate) RunUpdate(hot_[index]);
}

// Writes the end of the current play, then ends the tween. If that play is a Yoyo return leg, its
// end is the start value, so two Yoyo loops finish where they began.
void TweenService::Finish(size_t index, bool runUpdate) {
    const uint32_t slot = hot_[index].slot;
    const uint32_t generation = details_[slot].generation;
    hot_[index].elapsed = hot_[index].duration;
    if (!WriteAt(index, hot_[index].duration)) return;
    // Kill passes false, so completing a tween by hand runs OnComplete but not OnUpdate.
    if (runUpdate && (hot_[index].flags & kHasUpdate)) {
        RunUpdate(hot_[index]);
        if (!IsLive(slot, generation)) return;
    }
    Detail& d = details_[slot];
    d.playsDone = d.loops < 0 ? d.playsDone + 1 : d.loops;
    // Taken out before End, which gives the slot up. The callback runs after End, so the handle
    // already reads as complete inside it and killing it there does nothing.
    TweenCallback callback = std::move(ExtrasOf(slot).onComplete);
    End(slot, true);
    if (callback) Invoke(callback);
}

// Must be called once per tween, while it is live. Refresh takes the entry off the fast path, so
// the next gathering stops at it.
void TweenService::End(uint32_t slot, bool completed) {
    Detail& d = details_[slot];
    d.running = false;
    d.completed = completed;
    hot_[d.hot].state = State::Ended;
    Refresh(hot_[d.hot]);
    --activeCount_;
    holes_ = true;
    if (busy_ > 0) {
        pendingFree_.push_back(slot);
    } else {
        Free(slot);
    }
}

void TweenService::Kill(uint32_t slot, uint32_t generation, bool complete) {
    if (!IsLive(slot, generation)) return;
    if (!complete) {
        End(slot, false);
        return;
    }
    // Keeps the slot from being freed while OnPlay, a setter or OnComplete runs on its behalf.
    ++busy_;
    const size_t index = details_[slot].hot;
    bool playing = hot_[index].state == State::Playing;
    if (!playing) {
        // A tween still waiting is started first, skipping its delay, because its start value has
        // not been read yet and relative and incremental end values depend on it.
        hot_[index].elapsed = 0;
        playing = Start(index);
    }
    if (playing) {
        Hot& h = hot_[index];
        Detail& d = details_[slot];
        // Steps to the last play without writing the ones between. An incremental tween from 0 to
        // 1 with 3 loops shifts to 1..2 and 2..3, so it ends at 3. An endless tween skips this and
        // ends with its current play.
        while (d.loops > 0 && d.playsDone + 1 < d.loops) {
            ++d.playsDone;
            if (d.loopType == LoopType::Incremental) ShiftForNextPlay(h, d);
        }
        UpdateDirection(h, d);
        Finish(index, false);
    }
    Leave();
}

void TweenService::Invoke(TweenCallback& callback) {
    BusyScope scope(busy_);
    callback();
}

void TweenService::ApplyReplacedUpdate(uint32_t slot) {
    updateReplaced_ = false;
    TweenCallback replacement = std::move(replacedUpdate_);
    // The callback may have killed its own tween; the generation check then drops the replacement.
    if (IsLive(slot, replacedGeneration_)) SetUpdateCallback(slot, std::move(replacement));
}

void TweenService::SetUpdateCallback(uint32_t slot, TweenCallback callback) {
    if (slot == runningUpdate_) {
        // The running callback must not be destroyed under itself; it is swapped afterwards.
        replacedUpdate_ = std::move(callback);
        replacedGeneration_ = details_[slot].generation;
        updateReplaced_ = true;
        return;
    }
    // The flag and the pointer must agree with the stored callable, since RunUpdate calls through
    // h.update without checking for an empty one. The callable is moved last because both lines
    // before that still test it.
    Hot& h = hot_[details_[slot].hot];
    SetFlag(h, kHasUpdate, static_cast<bool>(callback));
    h.update = callback ? &UpdateOf(slot) : nullptr;
    UpdateOf(slot) = std::move(callback);
}

void TweenService::SetLoops(uint32_t slot, int count, LoopType type) {
    Detail& d = details_[slot];
    d.loops = count;
    d.loopType = type;
    // A new loop type can turn the current play round: switching to Yoyo after one finished play
    // makes it run backwards.
    UpdateDirection(hot_[d.hot], d);
}

void TweenService::KillAll(bool complete) {
    // Taken up front, so tweens created by completion callbacks survive. The entries cannot shift
    // in the meantime, since only the pass compacts the list.
    const size_t count = hot_.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = hot_[i].slot;
        if (hot_[i].state != State::Ended) Kill(slot, details_[slot].generation, complete);
    }
}

int TweenService::KillTweensOf(const Entity& target, bool complete) {
    // Copied because a completion callback may destroy the target while the loop still compares
    // against it.
    const ObjectId id = target.Id();
    int killed = 0;
    const size_t count = hot_.size();
    for (size_t i = 0; i < count; ++i) {
        if (hot_[i].state == State::Ended) continue;
        const uint32_t slot = hot_[i].slot;
        const Detail& d = details_[slot];
        if (d.object != id && d.owner != id) continue;
        Kill(slot, d.generation, complete);
        ++killed;
    }
    return killed;
}

// ---- reading and writing targets ------------------------------------------------------------

float TweenService::ReadFloat(uint32_t slot) {
    // Like the three functions below, this raises busy_ so that a getter or setter can kill its
    // own tween without being destroyed while it runs.
    BusyScope scope(busy_);
    return ExtrasOf(slot).getFloat();
}

Vec3 TweenService::ReadVec3(uint32_t slot) {
    BusyScope scope(busy_);
    return ExtrasOf(slot).getVec3();
}

void TweenService::WriteFloat(uint32_t slot, float value) {
    BusyScope scope(busy_);
    ExtrasOf(slot).setFloat(value);
}

void TweenService::WriteVec3(uint32_t slot, Vec3 value) {
    BusyScope scope(busy_);
    ExtrasOf(slot).setVec3(value);
}

// Fixes the start value and turns the given end value into its final form, once per tween. Returns
// false if the owner or the object is gone, or if a getter killed the tween.
bool TweenService::ReadStart(size_t index) {
    const uint32_t slot = hot_[index].slot;
    const Target target = hot_[index].target;
    if (!OwnerAlive(details_[slot])) return false;
    float scalar = 0;
    Vec4 vector = details_[slot].from;
    switch (target) {
        case Target::Float:
            scalar = *hot_[index].value;
            break;
        case Target::FloatAccessor: {
            const uint32_t generation = details_[slot].generation;
            scalar = ReadFloat(slot);
            if (!IsLive(slot, generation)) return false;
            break;
        }
        case Target::Vec3Accessor: {
            const uint32_t generation = details_[slot].generation;
            const Vec3 value = ReadVec3(slot);
            if (!IsLive(slot, generation)) return false;
            vector = Vec4(value, 0.0f);
            break;
        }
        case Target::Position:
        case Target::PositionAxis:
        case Target::Rotation:
        case Target::Scale:
        case Target::Jump: {
            const Detail& d = details_[slot];
            const SceneObject* o = Resolve<SceneObject>(d.object);
            if (!o) return false;
            const Vec3 position = d.local ? o->LocalPosition() : o->Position();
            const Quat rotation = d.local ? o->LocalRotation() : o->Rotation();
            if (target == Target::Position) vector = Vec4(position, 0.0f);
            if (target == Target::PositionAxis) scalar = position[d.axis];
            if (target == Target::Scale) vector = Vec4(o->LocalScale(), 0.0f);
            // Keeps the hop height, which creation left in from.w.
            if (target == Target::Jump) vector = Vec4(position, d.from.w);
            if (target == Target::Rotation) {
                // FastBeyond360 interpolates plain angles and so stores Euler degrees; the other
                // modes store the quaternion.
                vector = d.rotateMode == RotateMode::FastBeyond360 ? Vec4(QuatToEuler(rotation), 0)
                                                                   : Pack(rotation);
            }
            break;
        }
        case Target::MaterialColor:
        case Target::MaterialNamedColor: {
            Material* m = Resolve<Material>(details_[slot].object);
            if (!m) return false;
            if (target == Target::MaterialColor) {
                vector = m->color;
                break;
            }
            const std::string& property = ExtrasOf(slot).property;
            // A missing property draws a warning but does not stop the tween, which sets it to
            // what GetColor reports and goes on from there.
            if (!m->HasColor(property)) {
                Log::Warning("tween on material '" + m->name + "': it has no colour property '" +
                             property + "'; the tween starts it from black");
                m->SetColor(property, m->GetColor(property));
            }
            vector = m->GetColor(property);
            break;
        }
        case Target::ImageColor:
        case Target::ImageAlpha:
        case Target::ImageFill: {
            const Image* image = Resolve<Image>(details_[slot].object);
            if (!image) return false;
            if (target == Target::ImageColor) vector = image->color;
            if (target == Target::ImageAlpha) scalar = image->color.a;
            if (target == Target::ImageFill) scalar = image->FillAmount();
            break;
        }
        case Target::CanvasAlpha: {
            const CanvasGroup* group = Resolve<CanvasGroup>(details_[slot].object);
            if (!group) return false;
            scalar = group->alpha;
            break;
        }
    }
    // Fetched only here, after the getters, which may have created tweens and moved both lists.
    Hot& h = hot_[index];
    Detail& d = details_[slot];
    if (IsScalar(target)) {
        h.from = scalar;
        // Starting at 3 with a given value of 2, a relative tween ends at 5.
        if (d.relative) h.to += scalar;
        return true;
    }
    d.from = vector;
    if (target == Target::Rotation) {
        const Vec3 given = Vec3(d.to);
        // Up to here d.to holds the Euler angles the caller gave. LocalAxisAdd has no branch
        // because its angles are relative by nature.
        if (d.rotateMode == RotateMode::Fast) {
            const Vec3 end = d.relative ? QuatToEuler(Unpack(d.from)) + given : given;
            d.to = Pack(EulerToQuat(end));
        } else if (d.rotateMode == RotateMode::FastBeyond360 && d.relative) {
            d.to = Vec4(Vec3(d.from) + given, 0.0f);
        }
    } else if (d.relative) {
        // from.w is the hop height, and adding it would spoil the hop count: 2 hops with a height
        // of 3 would turn into 5.
        const float hops = d.to.w;
        d.to += d.from;
        if (target == Target::Jump) d.to.w = hops;
    }
    return true;
}

// Takes the time within the play and does what the run does with scale and offset. A zero duration
// counts as fully played, which avoids the division.
bool TweenService::WriteAt(size_t index, double elapsed) {
    const Hot& h = hot_[index];
    double progress = h.duration > 0 ? elapsed / h.duration : 1.0;
    // A return leg is the forward leg run backwards in time, easing included.
    if (h.flags & kBackward) progress = 1.0 - progress;
    return Write(index, EaseAt(h.ease, static_cast<float>(progress)));
}

// False means the tween is over, either ended here without callbacks because its owner or object
// is gone, or killed by its own setter.
bool TweenService::Write(size_t index, float eased) {
    Hot& h = hot_[index];
    const uint32_t slot = h.slot;
    const Detail& d = details_[slot];
    if (OwnerAlive(d)) {
        switch (h.target) {
            case Target::Float:
                *h.value = Lerp(h.from, h.to, eased);
                return true;
            case Target::FloatAccessor:
            case Target::Vec3Accessor: {
                // Copied before the setter runs, because `d` and `h` may dangle afterwards; only
                // slot and generation are used from then on.
                const uint32_t generation = d.generation;
                if (h.target == Target::FloatAccessor) {
                    WriteFloat(slot, Lerp(h.from, h.to, eased));
                } else {
                    WriteVec3(slot, Lerp(Vec3(d.from), Vec3(d.to), eased));
                }
                return IsLive(slot, generation);
            }
            default:
                if (WriteObject(index, eased)) return true;
                break;
        }
    }
    End(slot, false);
    return false;
}

bool TweenService::WriteObject(size_t index, float eased) {
    const Hot& h = hot_[index];
    const Detail& d = details_[h.slot];
    switch (h.target) {
        case Target::Position:
        case Target::PositionAxis:
        case Target::Scale:
            return WritePlacement(h, d, eased);
        case Target::Rotation:
        case Target::Jump: {
            SceneObject* o = Resolve<SceneObject>(d.object);
            if (!o) return false;
            if (h.target == Target::Rotation) {
                const Quat q = RotationAt(d, eased);
                d.local ? o->SetLocalRotation(q) : o->SetRotation(q);
                return true;
            }
            const Vec3 p = JumpAt(d, eased);
            d.local ? o->SetLocalPosition(p) : o->SetPosition(p);
            return true;
        }
        case Target::MaterialColor:
        case Target::MaterialNamedColor: {
            Material* m = Resolve<Material>(d.object);
            if (!m) return false;
            const Vec4 color = Lerp(d.from, d.to, eased);
            if (h.target == Target::MaterialColor) {
                m->color = color;
                return true;
            }
            // Found in place: SetColor would build a key string on every update.
            const std::string& property = ExtrasOf(h.slot).property;
            auto it = m->colors.find(property);
            if (it != m->colors.end()) {
                it->second = color;
            } else {
                m->SetColor(property, color);
            }
            return true;
        }
        case Target::ImageColor:
        case Target::ImageAlpha:
        case Target::ImageFill: {
            Image* image = Resolve<Image>(d.object);
            if (!image) return false;
            if (h.target == Target::ImageColor) image->color = Lerp(d.from, d.to, eased);
            if (h.target == Target::ImageAlpha) image->color.a = Lerp(h.from, h.to, eased);
            if (h.target == Target::ImageFill) image->SetFillAmount(Lerp(h.from, h.to, eased));
            return true;
        }
        case Target::CanvasAlpha: {
            CanvasGroup* group = Resolve<CanvasGroup>(d.object);
            if (!group) return false;
            group->alpha = Lerp(h.from, h.to, eased);
            return true;
        }
        case Target::Float:
        case Target::FloatAccessor:
        case Target::Vec3Accessor:
            break;
    }
    return false;
}

// ---- the handle -----------------------------------------------------------------------------

namespace {

// NaN already fails the comparison; isfinite is there to reject infinity.
bool ValidSeconds(float seconds) {
    return std::isfinite(seconds) && seconds >= 0.0f;
}

}  // namespace

Tween& Tween::SetEase(Ease ease) {
    TweenService* s = TweenService::Existing();
    Hot* h = s ? s->Live(*this) : nullptr;
    if (!h) return *this;
    // The curve serves as an index into the arrays of a run, so an out-of-range value must not be
    // stored.
    if (static_cast<int>(ease) >= kEaseCount) {
        Log::Warning("Tween.SetEase: ease " + std::to_string(static_cast<int>(ease)) +
                     " is not an easing curve; using OutQuad");
        ease = Ease::OutQuad;
    }
    h->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenService* s = TweenService::Existing();
    Hot* h = s ? s->Live(*this) : nullptr;
    if (!h) return *this;
    if (h->state != State::Waiting) {
        Log::Warning("Tween.SetDelay: the tween has already started; the delay of " +
                     tween_detail::FormatNumber(seconds) + " s is ignored");
        return *this;
    }
    if (!ValidSeconds(seconds)) {
        Log::Warning("Tween.SetDelay: delay " + tween_detail::FormatNumber(seconds) +
                     " is not a length of time; using 0");
        seconds = 0;
    }
    // The time already waited still counts: after 0.3 s, a delay of 0.5 s leaves 0.2 s to go.
    s->details_[slot_].delay = seconds;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    TweenService* s = TweenService::Existing();
    if (!s || !s->Live(*this)) return *this;
    // Keeps loops at -1 or at least 1, which is what the end-of-play tests and Kill work with.
    if (count == 0) {
        Log::Warning("Tween.SetLoops: count 0 would never play; using 1");
        count = 1;
    } else if (count < -1) {
        Log::Warning("Tween.SetLoops: count " + std::to_string(count) +
                     " is negative; playing endlessly (-1)");
        count = -1;
    }
    s->SetLoops(slot_, count, type);
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenService* s = TweenService::Existing();
    Hot* h = s ? s->Live(*this) : nullptr;
    if (!h) return *this;
    // ReadStart applies the flag once, so a later change would have no effect on the end value.
    if (h->state != State::Waiting) {
        Log::Warning("Tween.SetRelative: the tween has already started; ignored");
        return *this;
    }
    s->details_[slot_].relative = relative;
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled) {
    TweenService* s = TweenService::Existing();
    // Needs no Refresh, as nothing is derived from this flag; the next advance simply picks the
    // other frame time.
    if (Hot* h = s ? s->Live(*this) : nullptr) SetFlag(*h, kUnscaled, unscaled);
    return *this;
}

Tween& Tween::SetTarget(const Entity& owner) {
    TweenService* s = TweenService::Existing();
    if (Hot* h = s ? s->Live(*this) : nullptr) {
        s->details_[slot_].owner = owner.Id();
        // Takes a float tween off the fast path, which does not check owners. From then on Write
        // checks the owner before each value.
        SetFlag(*h, kOwned, true);
        Refresh(*h);
    }
    return *this;
}

Tween& Tween::OnPlay(TweenCallback callback) {
    TweenService* s = TweenService::Existing();
    // Only Start reads this, so a callback set on a tween that is already playing is never run.
    if (s && s->Live(*this)) s->ExtrasOf(slot_).onPlay = std::move(callback);
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback callback) {
    TweenService* s = TweenService::Existing();
    // Goes through the service because this may be called from within the very callback it
    // replaces.
    if (s && s->Live(*this)) s->SetUpdateCallback(slot_, std::move(callback));
    return *this;
}

Tween& Tween::OnComplete(TweenCallback callback) {
    TweenService* s = TweenService::Existing();
    // Finish takes the callback after the last OnUpdate, so one set during that update still runs.
    if (s && s->Live(*this)) s->ExtrasOf(slot_).onComplete = std::move(callback);
    return *this;
}

bool Tween::IsActive() const {
    const TweenService* s = TweenService::Existing();
    return s && s->IsLive(slot_, generation_);
}

bool Tween::IsPlaying() const {
    TweenService* s = TweenService::Existing();
    const Hot* h = s ? s->Live(*this) : nullptr;
    return h && h->state == State::Playing;
}

bool Tween::IsComplete() const {
    TweenService* s = TweenService::Existing();
    const Detail* d = s ? s->DetailOf(*this) : nullptr;
    return d && d->completed;
}

float Tween::Elapsed() const {
    TweenService* s = TweenService::Existing();
    const Hot* h = s ? s->Live(*this) : nullptr;
    // While the tween waits, h->elapsed counts the delay, so it is not reported as play time.
    return h && h->state == State::Playing ? static_cast<float>(h->elapsed) : 0.0f;
}

float Tween::Duration() const {
    TweenService* s = TweenService::Existing();
    const Hot* h = s ? s->Live(*this) : nullptr;
    return h ? h->duration : 0.0f;
}

int Tween::CompletedLoops() const {
    TweenService* s = TweenService::Existing();
    const Detail* d = s ? s->DetailOf(*this) : nullptr;
    return d ? d->playsDone : 0;
}

void Tween::Kill(bool complete) {
    if (TweenService* s = TweenService::Existing()) s->Kill(slot_, generation_, complete);
}

}  // namespace engine
