#pragma once
// Tweens: values that move towards a target over time, advanced by the TweenService in the
// Tweens phase of every frame.
//
//   Tweens::MoveY(*coin, 2.0f, 0.4f).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo);
//   Tweens::Fade(*group, 0.0f, 0.25f).SetUpdate(true).OnComplete([this] { Close(); });
//
// A tween created in frame F first advances in frame F + 1. Its start value is read when it
// starts playing, i.e. in the first update in which its delay is over. Targets are held by
// generation-checked reference: a tween whose target (or owner) is destroyed stops silently,
// without callbacks. Deactivating a target does not stop its tweens. Callbacks may create and
// kill any tweens, their own included; tweens on one property all run, in creation order.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/easing.hpp"
#include "engine/math/types.hpp"
#include "engine/tween/inline_function.hpp"

namespace engine {

class Entity;
class SceneObject;
class Material;
class Image;
class CanvasGroup;

enum class LoopType : uint8_t {
    Restart,      // every play runs from the start value to the end value
    Yoyo,         // every second play runs the previous one backwards in time
    Incremental,  // every play repeats the first play's change from where the last one ended
};

enum class RotateMode : uint8_t {
    Fast,           // the shortest way between the two rotations
    FastBeyond360,  // Euler angles interpolated numerically from the read-back start angles
    LocalAxisAdd,   // the given angles are added about the object's own axes
};

// Small callables (up to 48 bytes of captures) are stored without a heap allocation.
using TweenCallback = InlineFunction<void(), 48>;

// A handle to a tween: a slot in the service's pool and the generation of the tween in it.
// Copies name the same tween. Once the tween has finished or was killed the handle is inert:
// setters do nothing and queries read as inactive.
class Tween {
  public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // Seconds to wait before the tween starts playing; only before it has started.
    Tween& SetDelay(float seconds);
    // `count` is the total number of plays; -1 plays for ever.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // The end value becomes start + the given value; only before the tween has started.
    Tween& SetRelative(bool relative = true);
    // True: advance by the unscaled frame time, so the tween runs on at time scale 0.
    Tween& SetUpdate(bool unscaled);
    // Ties the tween to an owner as well: it stops silently once the owner is destroyed.
    Tween& SetTarget(const Entity& owner);
    // Once, when the tween starts playing (after its delay), before its first value is written.
    Tween& OnPlay(TweenCallback callback);
    // After every update's value has been written.
    Tween& OnUpdate(TweenCallback callback);
    // After the final value has been written (and after that update's OnUpdate).
    Tween& OnComplete(TweenCallback callback);

    // Waiting for its delay or playing.
    bool IsActive() const;
    // Past its delay and not yet finished.
    bool IsPlaying() const;
    // The tween played to its end (or was killed with completion). Remembered until the pool
    // reuses the tween's record for a newer tween; records are reused oldest first.
    bool IsComplete() const;
    // Seconds into the current play (0 while waiting for the delay or once inert).
    float Elapsed() const;
    // Seconds of one play (0 once inert).
    float Duration() const;
    // Plays finished so far.
    int CompletedLoops() const;

    // Stops the tween where it stands; with `complete` it first jumps to its end value (the end
    // of the last play, or of the current one for an endless tween) and runs OnComplete.
    // Does nothing on an empty, finished or killed handle.
    void Kill(bool complete = false);

    friend bool operator==(const Tween&, const Tween&) = default;

  private:
    friend class TweenService;
    Tween(uint32_t slot, uint32_t generation) : slot_(slot), generation_(generation) {}

    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Creation functions. Each starts a tween in the current engine's TweenService (created on
// first use). Durations are in seconds; a negative or NaN duration is logged and taken as 0.
namespace Tweens {

Tween Move(SceneObject& object, Vec3 worldPosition, float duration);
Tween LocalMove(SceneObject& object, Vec3 localPosition, float duration);
// One axis of the position; the other axes keep whatever value they have at each update.
Tween MoveX(SceneObject& object, float world, float duration);
Tween MoveY(SceneObject& object, float world, float duration);
Tween MoveZ(SceneObject& object, float world, float duration);
Tween LocalMoveX(SceneObject& object, float local, float duration);
Tween LocalMoveY(SceneObject& object, float local, float duration);
Tween LocalMoveZ(SceneObject& object, float local, float duration);

Tween Rotate(SceneObject& object, Vec3 eulerDegrees, float duration,
             RotateMode mode = RotateMode::Fast);
Tween LocalRotate(SceneObject& object, Vec3 eulerDegrees, float duration,
                  RotateMode mode = RotateMode::Fast);

// The local scale.
Tween Scale(SceneObject& object, Vec3 scale, float duration);
Tween Scale(SceneObject& object, float uniformScale, float duration);

// x and z run (eased) straight to the target; y follows `numJumps` hops of `jumpPower` height
// on top of the eased straight line and lands exactly on the target.
Tween Jump(SceneObject& object, Vec3 worldTarget, float jumpPower, int numJumps, float duration);

// The main colour ("_Color") or a named colour property such as "_EmissionColor".
Tween Color(Material& material, Vec4 color, float duration);
Tween Color(Material& material, std::string property, Vec4 color, float duration);
Tween Color(Image& image, Vec4 color, float duration);
Tween Fill(Image& image, float fillAmount, float duration);
Tween Fade(CanvasGroup& group, float alpha, float duration);
Tween Fade(Image& image, float alpha, float duration);

// Any value through a getter and a setter; tie it to an owner with SetTarget.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
// The fast path: the float is written directly. Without an owner the float must outlive the
// tween (or the tween be killed first); with one, the tween stops once the owner is destroyed.
Tween To(float& value, float end, float duration);
Tween To(float& value, float end, float duration, const Entity& owner);

// Kills every tween that writes to `target` or is tied to it (SetTarget); returns how many.
int Kill(const Entity& target, bool complete = false);

}  // namespace Tweens

}  // namespace engine
