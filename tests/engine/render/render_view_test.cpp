// The shadow's fit to the view: pure maths, on hand-made camera views.

#include "engine/render/render_view.hpp"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

namespace engine {
namespace {

constexpr int kMapTexels = 1024;
constexpr float kShadowDistance = 30;
constexpr float kCasterReach = 50;

// A phone's portrait view (390x844) from behind and above the ant, looking down the road.
CameraView PhoneView(Vec3 position) {
    CameraView v;
    v.position = position;
    v.forward = glm::normalize(Vec3(0, -0.35f, 1));
    v.up = glm::normalize(glm::cross(v.forward, Vec3(1, 0, 0)));
    v.nearClip = 0.3f;
    v.farClip = 1000;
    v.fieldOfView = 60;
    v.aspect = 390.0f / 844.0f;
    return v;
}

std::vector<Vec3> SliceCorners(const CameraView& v, float farD) {
    const float tanY = std::tan(glm::radians(v.fieldOfView) * 0.5f);
    const float tanX = tanY * v.aspect;
    const Vec3 right = glm::normalize(glm::cross(v.up, v.forward));
    const Vec3 up = glm::cross(v.forward, right);
    std::vector<Vec3> corners;
    for (float d : {v.nearClip, farD}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                corners.push_back(v.position + v.forward * d + right * (sx * tanX * d) +
                                  up * (sy * tanY * d));
            }
        }
    }
    return corners;
}

struct Light {
    const char* what;
    Vec3 forward;
};

void PrintTo(const Light& light, std::ostream* out) {
    *out << light.what;
}

class ShadowFit : public testing::TestWithParam<Light> {};

TEST_P(ShadowFit, HoldsTheWholeSliceOfTheViewAndTheCastersTowardsTheLight) {
    const CameraView view = PhoneView({0.3f, 0.8f, 12});
    const Vec3 light = glm::normalize(GetParam().forward);
    const ShadowView s = FitShadowView(view, light, kShadowDistance, kCasterReach, kMapTexels);
    for (const Vec3& corner : SliceCorners(view, kShadowDistance)) {
        for (float back : {0.0f, kCasterReach * 0.99f}) {
            const Vec4 clip = s.viewProjection * Vec4(corner - light * back, 1);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(std::abs(clip[axis] / clip.w), 1.0f + 1e-4f)
                    << "axis " << axis << " of a corner " << back << " m towards the light";
            }
        }
    }
}

// The slice of a tall, narrow view is slim across: its texels are smaller than those of the
// sphere about the slice, which the map's side would have to span.
TEST_P(ShadowFit, GivesSmallerTexelsThanTheSphereAboutTheSlice) {
    const CameraView view = PhoneView({0, 0.8f, 0});
    const ShadowView s =
        FitShadowView(view, GetParam().forward, kShadowDistance, kCasterReach, kMapTexels);
    const std::vector<Vec3> corners = SliceCorners(view, kShadowDistance);
    Vec3 mean(0);
    for (const Vec3& c : corners) mean += c / 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::distance(c, mean));
    EXPECT_GT(s.texelSize, 0);
    EXPECT_LT(s.texelSize, 0.9f * 2 * radius / kMapTexels);
}

// A point fixed in the world falls at the same place within its texel as the camera moves
// along: the map's texels keep to a grid fixed in the world, so shadow edges do not crawl.
TEST_P(ShadowFit, KeepsItsTexelsOnAGridFixedInTheWorldAsTheCameraMoves) {
    const Vec3 point{0.2f, 0, 20};
    std::vector<Vec2> within;
    for (float z : {0.0f, 0.013f, 0.5f, 3.7f}) {
        const ShadowView s = FitShadowView(PhoneView({0.1f * z, 0.8f, z}), GetParam().forward,
                                           kShadowDistance, kCasterReach, kMapTexels);
        const Vec4 clip = s.viewProjection * Vec4(point, 1);
        const Vec2 texel = (Vec2(clip) * 0.5f + 0.5f) * static_cast<float>(kMapTexels);
        within.push_back(texel - glm::floor(texel));
    }
    for (size_t i = 1; i < within.size(); ++i) {
        EXPECT_NEAR(within[i].x, within[0].x, 0.02f) << "move " << i;
        EXPECT_NEAR(within[i].y, within[0].y, 0.02f) << "move " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowFit,
                         testing::Values(Light{"sun_ahead_and_left", {0.4f, -0.8f, 0.45f}},
                                         Light{"sun_from_behind", {0.1f, -0.6f, -0.8f}},
                                         Light{"sun_overhead", {0, -1, 0}}),
                         [](const testing::TestParamInfo<Light>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
}  // namespace engine
