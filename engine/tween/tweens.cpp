/*
 * Creates tweens and hands back their handles. Each creation function replaces unusable arguments,
 * takes a waiting tween from the current engine's service and fills in its target and end value;
 * the current value of the target is not read here. The records come as references that hold only
 * until the next tween is created, so they are filled at once and only the handle reaches the
 * caller. Scene objects go through OnObject, while materials, images and canvas groups mostly go
 * through OnEntity. Callers can also supply a getter and setter or a plain float.
 */
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"
#include "engine/render/material.hpp"
#include "engine/tween/tween.hpp"
#include "engine/tween/tween_service.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"

namespace engine::Tweens {

namespace {

using tween_detail::FormatNumber;
using tween_detail::Target;

// `describe` runs only when there is something to report, so valid calls build no strings.
template <class Describe>
float CheckedDuration(float duration, const char* function, Describe describe) {
    // The finite test is needed for positive infinity, which would pass the comparison alone. Zero
    // is accepted silently, while -0.5 or NaN is reported and becomes 0.
    if (std::isfinite(duration) && duration >= 0.0f) return duration;
    Log::Warning(std::string(function) + " on " + describe() + ": duration " +
                 FormatNumber(duration) + " is not a length of time; using 0");
    return 0.0f;
}

std::string Describe(const SceneObject& object) {
    return "object " + object.Path();
}

std::string Describe(const Component& component, const char* what) {
    return std::string(what) + " of object " + component.Object().Path();
}

TweenService::Created New(Target target, float duration) {
    return TweenService::Current().Create(target, duration);
}

// Puts the end value where its kind keeps it: scalar kinds use only to.x, vector kinds the whole
// vector. The kind is read from the record itself, so the target must already be set there.
void SetEnd(TweenService::Created& created, Vec4 to) {
    if (tween_detail::IsScalar(created.hot.target)) {
        created.hot.to = to.x;
    } else {
        created.detail.to = to;
    }
}

// Shared start of all scene object tweens. The object is kept by id, not by reference. The whole
// record is returned so that callers can add what only their kind needs, such as an axis or a
// rotate mode, before another tween is created.
TweenService::Created OnObject(SceneObject& object, Target target, Vec4 to, float duration,
                               bool local, const char* function) {
    duration = CheckedDuration(duration, function, [&] { return Describe(object); });
    TweenService::Created created = New(target, duration);
    created.detail.object = object.Id();
    created.detail.local = local;
    SetEnd(created, to);
    return created;
}

// The value travels in the x component whatever the axis, because SetEnd reads only x for scalar
// kinds. MoveY to 5 passes (5, 0, 0, 0) with axis 1, which ends as hot.to = 5.
Tween MoveAxis(SceneObject& object, int axis, float value, float duration, bool local,
               const char* function) {
    auto created =
        OnObject(object, Target::PositionAxis, Vec4(value, 0, 0, 0), duration, local, function);
    created.detail.axis = static_cast<uint8_t>(axis);
    return created.handle;
}

// The angles are stored as given, in Euler degrees; no quaternion is made here, since their
// meaning depends on the mode set afterwards.
Tween RotateIn(SceneObject& object, Vec3 euler, float duration, RotateMode mode, bool local,
               const char* function) {
    auto created = OnObject(object, Target::Rotation, Vec4(euler, 0), duration, local, function);
    created.detail.rotateMode = mode;
    return created.handle;
}

// Counterpart of OnObject for targets that are not scene objects. The caller supplies the
// description, as materials and components are named in different ways.
template <class Describe>
Tween OnEntity(const Entity& target, Target kind, Vec4 to, float duration, const char* function,
               Describe describe) {
    duration = CheckedDuration(duration, function, describe);
    TweenService::Created created = New(kind, duration);
    created.detail.object = target.Id();
    SetEnd(created, to);
    return created.handle;
}

std::string DescribeMaterial(const Material& material) {
    return "material '" + material.name + "'";
}

}  // namespace

Tween Move(SceneObject& object, Vec3 worldPosition, float duration) {
    return OnObject(object, Target::Position, Vec4(worldPosition, 0), duration, false,
                    "Tweens::Move")
        .handle;
}

Tween LocalMove(SceneObject& object, Vec3 localPosition, float duration) {
    return OnObject(object, Target::Position, Vec4(localPosition, 0), duration, true,
                    "Tweens::LocalMove")
        .handle;
}

Tween MoveX(SceneObject& object, float world, float duration) {
    return MoveAxis(object, 0, world, duration, false, "Tweens::MoveX");
}
Tween MoveY(SceneObject& object, float world, float duration) {
    return MoveAxis(object, 1, world, duration, false, "Tweens::MoveY");
}
Tween MoveZ(SceneObject& object, float world, float duration) {
    return MoveAxis(object, 2, world, duration, false, "Tweens::MoveZ");
}
Tween LocalMoveX(SceneObject& object, float local, float duration) {
    return MoveAxis(object, 0, local, duration, true, "Tweens::LocalMoveX");
}
Tween LocalMoveY(SceneObject& object, float local, float duration) {
    return MoveAxis(object, 1, local, duration, true, "Tweens::LocalMoveY");
}
Tween LocalMoveZ(SceneObject& object, float local, float duration) {
    return MoveAxis(object, 2, local, duration, true, "Tweens::LocalMoveZ");
}

Tween Rotate(SceneObject& object, Vec3 eulerDegrees, float duration, RotateMode mode) {
    return RotateIn(object, eulerDegrees, duration, mode, false, "Tweens::Rotate");
}

Tween LocalRotate(SceneObject& object, Vec3 eulerDegrees, float duration, RotateMode mode) {
    return RotateIn(object, eulerDegrees, duration, mode, true, "Tweens::LocalRotate");
}

Tween Scale(SceneObject& object, Vec3 scale, float duration) {
    // Passed as local, unlike Move and Rotate, which have separate world and local versions.
    return OnObject(object, Target::Scale, Vec4(scale, 0), duration, true, "Tweens::Scale").handle;
}

Tween Scale(SceneObject& object, float uniformScale, float duration) {
    return Scale(object, Vec3(uniformScale), duration);
}

// The hop count and height have no fields of their own and share the vectors: the count goes in
// to.w, the height in from.w. A jump to (4, 0, 2) with 3 hops of height 1.5 stores to = (4, 0, 2,
// 3) and from.w = 1.5.
Tween Jump(SceneObject& object, Vec3 worldTarget, float jumpPower, int numJumps, float duration) {
    if (numJumps < 1) {
        Log::Warning("Tweens::Jump on " + Describe(object) + ": numJumps " +
                     std::to_string(numJumps) + " is below 1; using 1");
        numJumps = 1;
    }
    // Only NaN and the infinities are replaced; a negative height is kept as given.
    if (!std::isfinite(jumpPower)) {
        Log::Warning("Tweens::Jump on " + Describe(object) + ": jumpPower " +
                     FormatNumber(jumpPower) + " is not a height; using 0");
        jumpPower = 0;
    }
    auto created = OnObject(object, Target::Jump, Vec4(worldTarget, static_cast<float>(numJumps)),
                            duration, false, "Tweens::Jump");
    created.detail.from.w = jumpPower;
    return created.handle;
}

Tween Color(Material& material, Vec4 color, float duration) {
    return OnEntity(material, Target::MaterialColor, color, duration, "Tweens::Color",
                    [&] { return DescribeMaterial(material); });
}

Tween Color(Material& material, std::string property, Vec4 color, float duration) {
    // The main color has a target kind of its own, which needs no property name in the tween.
    if (property == "_Color") return Color(material, color, duration);
    // This must come before the name is moved into the tween, because the description reads it.
    duration = CheckedDuration(duration, "Tweens::Color",
                               [&] { return DescribeMaterial(material) + " '" + property + "'"; });
    TweenService::Created created = New(Target::MaterialNamedColor, duration);
    created.detail.object = material.Id();
    created.detail.to = color;
    created.extras.property = std::move(property);
    return created.handle;
}

Tween Color(Image& image, Vec4 color, float duration) {
    return OnEntity(image, Target::ImageColor, color, duration, "Tweens::Color",
                    [&] { return Describe(image, "image"); });
}

Tween Fill(Image& image, float fillAmount, float duration) {
    return OnEntity(image, Target::ImageFill, Vec4(fillAmount, 0, 0, 0), duration, "Tweens::Fill",
                    [&] { return Describe(image, "image"); });
}

Tween Fade(CanvasGroup& group, float alpha, float duration) {
    return OnEntity(group, Target::CanvasAlpha, Vec4(alpha, 0, 0, 0), duration, "Tweens::Fade",
                    [&] { return Describe(group, "canvas group"); });
}

Tween Fade(Image& image, float alpha, float duration) {
    return OnEntity(image, Target::ImageAlpha, Vec4(alpha, 0, 0, 0), duration, "Tweens::Fade",
                    [&] { return Describe(image, "image"); });
}

// Both functions are tested before a tween is taken, so a refused call uses no slot and returns a
// default handle. Neither function is called here; they are moved into the slot's extras.
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    if (!get || !set) {
        Log::Error("Tweens::To: the getter or the setter is empty; no tween was made");
        return {};
    }
    duration = CheckedDuration(duration, "Tweens::To", [] { return std::string("a float"); });
    TweenService::Created created = New(Target::FloatAccessor, duration);
    created.hot.to = end;
    created.extras.getFloat = std::move(get);
    created.extras.setFloat = std::move(set);
    return created.handle;
}

// Works like the float version, but the end value goes into the detail record, where vector kinds
// keep it.
Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
    if (!get || !set) {
        Log::Error("Tweens::To: the getter or the setter is empty; no tween was made");
        return {};
    }
    duration = CheckedDuration(duration, "Tweens::To", [] { return std::string("a vector"); });
    TweenService::Created created = New(Target::Vec3Accessor, duration);
    created.detail.to = Vec4(end, 0);
    created.extras.getVec3 = std::move(get);
    created.extras.setVec3 = std::move(set);
    return created.handle;
}

// Only the address is kept, so the float must stay alive and in place until the tween ends or is
// killed. An element of a vector that may reallocate does not meet this.
Tween To(float& value, float end, float duration) {
    duration = CheckedDuration(duration, "Tweens::To", [] { return std::string("a float"); });
    TweenService::Created created = New(Target::Float, duration);
    created.hot.value = &value;
    created.hot.to = end;
    return created.handle;
}

// Suits a float that is a member of the owner: the tie stops the tween when the owner is
// destroyed, so the pointer is not written afterwards. The float must live at least as long as the
// owner.
Tween To(float& value, float end, float duration, const Entity& owner) {
    Tween tween = To(value, end, duration);
    tween.SetTarget(owner);
    return tween;
}

// Covers tweens that write to the target and those merely tied to it as their owner, and returns
// how many were killed.
int Kill(const Entity& target, bool complete) {
    return TweenService::Current().KillTweensOf(target, complete);
}

}  // namespace engine::Tweens
