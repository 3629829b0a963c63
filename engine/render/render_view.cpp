#include "engine/render/render_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"

namespace engine {

CameraView MakeCameraView(const Camera& camera, int targetWidth, int targetHeight) {
    CameraView v;
    const SceneObject& object = camera.Object();
    v.position = object.Position();
    v.forward = object.Forward();
    v.up = object.Up();
    v.fieldOfView =
        std::clamp(std::isfinite(camera.fieldOfView) ? camera.fieldOfView : 60.0f, 1.0f, 179.0f);
    v.nearClip = camera.nearClip > 0 ? camera.nearClip : 0.01f;
    v.farClip = camera.farClip > v.nearClip ? camera.farClip : v.nearClip * 1000;
    v.aspect = targetHeight > 0 ? static_cast<float>(targetWidth) / targetHeight : 1.0f;
    v.view = glm::lookAtLH(v.position, v.position + v.forward, v.up);
    v.projection =
        glm::perspectiveLH_NO(glm::radians(v.fieldOfView), v.aspect, v.nearClip, v.farClip);
    v.viewProjection = v.projection * v.view;
    return v;
}

Frustum::Frustum(const Mat4& m) {
    // Gribb and Hartmann: each plane is the last row of the matrix plus or minus another row.
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes_ = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (Vec4& p : planes_) p /= glm::length(Vec3(p));
}

bool Frustum::IntersectsBox(Vec3 center, Vec3 halfExtent) const {
    for (const Vec4& p : planes_) {
        const Vec3 n(p);
        const float reach = glm::dot(glm::abs(n), halfExtent);
        if (glm::dot(n, center) + p.w < -reach) return false;
    }
    return true;
}

ShadowView FitShadowView(const CameraView& camera, Vec3 lightForward, float shadowDistance,
                         float casterReach, int mapTexels) {
    ShadowView s;
    const float nearD = camera.nearClip;
    const float farD = std::max(nearD * 1.01f, std::min(camera.farClip, shadowDistance));
    const float tanY = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float tanX = tanY * camera.aspect;
    const Vec3 right = glm::normalize(glm::cross(camera.up, camera.forward));
    const Vec3 up = glm::cross(camera.forward, right);
    // Light space turns about the world's origin and never moves with the camera, so the
    // map's texels can keep to a grid fixed in the world (see below).
    const Vec3 dir = glm::normalize(lightForward);
    const Vec3 upHint = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    s.view = glm::lookAtLH(Vec3(0), dir, upHint);
    // The slice's corners in light space: the box about them holds the whole slice. A tall,
    // narrow phone view's slice is far slimmer across than the sphere about it, so its
    // texels are smaller for the same map.
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (float d : {nearD, farD}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                const Vec3 corner = camera.position + camera.forward * d + right * (sx * tanX * d) +
                                    up * (sy * tanY * d);
                const Vec3 p(s.view * Vec4(corner, 1));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
    }
    // Whole texels from the light space origin: a caster keeps its texels while the camera
    // moves along, and its shadow's edges do not crawl.
    Vec2 size(hi - lo);
    if (mapTexels > 0) {
        const Vec2 texel = size / static_cast<float>(mapTexels - 1);
        lo = Vec3(glm::floor(Vec2(lo) / texel) * texel, lo.z);
        size = texel * static_cast<float>(mapTexels);
        s.texelSize = std::max(texel.x, texel.y);
    }
    s.center = Vec3(glm::inverse(s.view) * Vec4((Vec2(lo) + size * 0.5f), (lo.z + hi.z) * 0.5f, 1));
    s.radius = glm::length(Vec3(size, hi.z - lo.z)) * 0.5f;
    const Mat4 projection =
        glm::orthoLH_NO(lo.x, lo.x + size.x, lo.y, lo.y + size.y, lo.z - casterReach, hi.z);
    s.viewProjection = projection * s.view;
    return s;
}

void TransformBounds(const Mat4& model, Vec3 localMin, Vec3 localMax, Vec3& center,
                     Vec3& halfExtent) {
    const Vec3 localCenter = (localMin + localMax) * 0.5f;
    const Vec3 localHalf = (localMax - localMin) * 0.5f;
    center = Vec3(model * Vec4(localCenter, 1));
    halfExtent = glm::abs(Vec3(model[0])) * localHalf.x + glm::abs(Vec3(model[1])) * localHalf.y +
                 glm::abs(Vec3(model[2])) * localHalf.z;
}

bool ShadowMayLandInView(const WorldBox& caster, const WorldBox& receiver, Vec3 lightForward,
                         const Frustum& view) {
    const Vec3 casterMin = caster.center - caster.halfExtent;
    const Vec3 casterMax = caster.center + caster.halfExtent;
    const Vec3 receiverMin = receiver.center - receiver.halfExtent;
    const Vec3 receiverMax = receiver.center + receiver.halfExtent;
    // How far along the light the caster's top must go to pass the receiver's bottom.
    const float reach = (casterMax.y - receiverMin.y) / -lightForward.y;
    if (reach < 0) return false;
    const Vec3 sweep = lightForward * reach;
    const Vec3 lo = glm::max(glm::min(casterMin, casterMin + sweep), receiverMin);
    const Vec3 hi = glm::min(glm::max(casterMax, casterMax + sweep), receiverMax);
    if (glm::any(glm::greaterThan(lo, hi))) return false;
    return view.IntersectsBox((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

}  // namespace engine
