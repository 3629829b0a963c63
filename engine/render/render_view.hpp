#pragma once
// The matrices a frame is drawn with: the camera's view and projection, the frustum that
// culls against them, and the directional light's shadow projection fitted to the part of
// the view that receives shadows. Pure maths, no GL, so it is tested on its own.
//
// The world is left-handed (x right, y up, z forward, see engine/math/rotation.hpp); the
// camera looks along its object's forward, so the view and projection are glm's
// left-handed ones with GL's -1 to 1 depth range.

#include <array>

#include "engine/math/types.hpp"

namespace engine {

class Camera;

struct CameraView {
    Mat4 view{1};
    Mat4 projection{1};
    Mat4 viewProjection{1};
    Vec3 position{0, 0, 0};
    Vec3 forward{0, 0, 1};
    Vec3 up{0, 1, 0};
    float nearClip = 0.3f;
    float farClip = 1000;
    float fieldOfView = 60;  // vertical, degrees
    float aspect = 1;        // width over height: below 1 on a portrait screen
};

// The camera as placed by its object's world transform. Bad clip or angle values (reported
// by Camera itself) are brought into a drawable range here rather than producing NaNs.
CameraView MakeCameraView(const Camera& camera, int targetWidth, int targetHeight);

// Six planes, each stored as (normal, distance) with the normal pointing inwards.
class Frustum {
  public:
    explicit Frustum(const Mat4& viewProjection);
    // False only when the box lies wholly outside one plane; boxes near a corner may be
    // kept though outside, never the other way round.
    bool IntersectsBox(Vec3 center, Vec3 halfExtent) const;

  private:
    std::array<Vec4, 6> planes_;
};

// The directional light's projection for one frame.
struct ShadowView {
    Mat4 viewProjection{1};
    Vec3 center{0, 0, 0};  // of the shadowed part of the view
    float radius = 0;      // of a sphere about it
    Mat4 view{1};          // light space: z runs along the light
    float texelSize = 0;   // metres a shadow map texel covers, the larger side
};

// A box in light space about the view between the near plane and `shadowDistance` (or the far
// plane when that is nearer); the light looks along `lightForward` through it. Casters between
// the light and the box are caught by `casterReach` metres of extra depth towards the light.
// For a map of `mapTexels` a side, the box keeps to whole texels from light space's origin (0:
// it fits the view exactly).
ShadowView FitShadowView(const CameraView& camera, Vec3 lightForward, float shadowDistance,
                         float casterReach, int mapTexels = 0);

// The world axis-aligned box of a local box under a placement: its centre and half extent.
void TransformBounds(const Mat4& model, Vec3 localMin, Vec3 localMax, Vec3& center,
                     Vec3& halfExtent);

// A world axis-aligned box: its centre and half extent.
struct WorldBox {
    Vec3 center{0};
    Vec3 halfExtent{0};
};

// Whether the shadow a directional light (shining along `lightForward`) throws from `caster`
// can land on `receiver` where `view` sees it: the caster's box swept along the light down to
// the receiver's bottom, cut by the receiver's box, must meet the view. False too when the
// receiver lies wholly above the caster. Boxes all along, so it errs on the side of true.
// Needs a light that descends (lightForward.y below 0).
bool ShadowMayLandInView(const WorldBox& caster, const WorldBox& receiver, Vec3 lightForward,
                         const Frustum& view);

}  // namespace engine
