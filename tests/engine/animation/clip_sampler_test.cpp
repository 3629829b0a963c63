// Sampling a clip into joint poses, the loop and clamp of its time, crossfades and the joint
// matrices a renderer draws with, on a two-joint arm with known keyframes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/animation/clip_sampler.hpp"
#include "engine/math/rotation.hpp"

namespace engine {
namespace {

constexpr float kEps = 1e-5f;

Vec4 AsVec4(Quat q) {
    return Vec4(q.x, q.y, q.z, q.w);
}

// A shoulder at the origin and an elbow 1 along x. The clip lifts the shoulder from 0 to 2
// in y over one second, swings it 0 -> 90 -> 0 degrees about z and never touches the elbow.
class ArmClip : public testing::Test {
  protected:
    ArmClip() {
        skeleton = {{"Shoulder", -1, {}, Mat4(1.0f)},
                    {"Elbow", 0, {Vec3(1, 0, 0), Quat(1, 0, 0, 0), Vec3(1)}, Mat4(1.0f)}};
        skeleton[1].inverseBind = glm::inverse(PoseMatrix(skeleton[1].rest));
        clip.name = "Swing";
        clip.duration = 1.0f;
        clip.loop = true;
        clip.channels.push_back(
            {0, ChannelPath::Translation, {0.0f, 1.0f}, {Vec4(0, 0, 0, 0), Vec4(0, 2, 0, 0)}});
        clip.channels.push_back({0,
                                 ChannelPath::Rotation,
                                 {0.0f, 0.5f, 1.0f},
                                 {AsVec4(EulerToQuat({0, 0, 0})), AsVec4(EulerToQuat({0, 0, 90})),
                                  AsVec4(EulerToQuat({0, 0, 0}))}});
    }

    std::vector<SkeletonJoint> skeleton;
    AnimationClip clip;
};

float AngleBetween(Quat a, Quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST_F(ArmClip, HitsEveryKeyframeExactly) {
    const struct {
        float time;
        float height;
        float swing;
    } keys[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 1.0f, 90.0f}, {0.999999f, 2.0f, 0.0f}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.time);
        const std::vector<JointPose> poses = SampleClip(clip, skeleton, key.time);
        EXPECT_NEAR(poses[0].translation.y, key.height, 1e-4f);
        EXPECT_NEAR(AngleBetween(poses[0].rotation, EulerToQuat({0, 0, key.swing})), 0.0f, 0.05f);
    }
}

TEST_F(ArmClip, InterpolatesBetweenKeyframes) {
    const std::vector<JointPose> poses = SampleClip(clip, skeleton, 0.25f);
    EXPECT_NEAR(poses[0].translation.y, 0.5f, kEps);  // linear translation
    // Halfway between 0 and 90 along the arc is 45 degrees, not a normalised average.
    EXPECT_NEAR(AngleBetween(poses[0].rotation, EulerToQuat({0, 0, 45})), 0.0f, 0.01f);
    EXPECT_NEAR(glm::length(poses[0].rotation), 1.0f, kEps);
}

TEST_F(ArmClip, UndrivenJointsKeepTheirRestPose) {
    const std::vector<JointPose> poses = SampleClip(clip, skeleton, 0.3f);
    EXPECT_EQ(poses[1], skeleton[1].rest);
}

TEST_F(ArmClip, LoopingWrapsAndClampedHolds) {
    EXPECT_NEAR(ClipLocalTime(clip, 1.25f), 0.25f, kEps);
    EXPECT_NEAR(ClipLocalTime(clip, -0.25f), 0.75f, kEps);
    EXPECT_EQ(ClipLocalTime(clip, 3.0f), 0.0f);
    clip.loop = false;
    EXPECT_EQ(ClipLocalTime(clip, 1.25f), 1.0f);
    EXPECT_EQ(ClipLocalTime(clip, -1.0f), 0.0f);
    EXPECT_NEAR(SampleClip(clip, skeleton, 7.0f)[0].translation.y, 2.0f, kEps);
    clip.duration = 0;
    EXPECT_EQ(ClipLocalTime(clip, 0.5f), 0.0f);
}

TEST_F(ArmClip, RotationTakesTheShorterArcWhenKeysHaveOppositeSigns) {
    // q and -q are the same rotation: a blend between them must not swing through 360.
    const Quat q = EulerToQuat({0, 0, 10});
    ClipChannel channel{0, ChannelPath::Rotation, {0.0f, 1.0f}, {AsVec4(q), AsVec4(-q)}};
    const Vec4 mid = SampleChannel(channel, 0.5f);
    EXPECT_NEAR(AngleBetween(Quat(mid.w, mid.x, mid.y, mid.z), q), 0.0f, 0.05f);
}

TEST_F(ArmClip, CrossfadeWeightsPickAndBlend) {
    const std::vector<JointPose> low = SampleClip(clip, skeleton, 0.0f);
    const std::vector<JointPose> high = SampleClip(clip, skeleton, 0.5f);
    EXPECT_EQ(Crossfade(low, high, 0.0f), low);
    EXPECT_EQ(Crossfade(low, high, 1.0f), high);
    const std::vector<JointPose> half = Crossfade(low, high, 0.5f);
    EXPECT_NEAR(half[0].translation.y, 0.5f, kEps);
    EXPECT_NEAR(AngleBetween(half[0].rotation, EulerToQuat({0, 0, 45})), 0.0f, 0.01f);
    EXPECT_EQ(Crossfade(low, high, -3.0f), low);  // clamped
    EXPECT_EQ(Crossfade(low, high, 9.0f), high);
}

TEST_F(ArmClip, WorldMatricesChainParentToChild) {
    // At 0.5 s the shoulder is up 1 and turned 90 degrees about z: the elbow, 1 along the
    // shoulder's x, ends up straight above it.
    const std::vector<Mat4> world = JointWorldMatrices(skeleton, SampleClip(clip, skeleton, 0.5f));
    const Vec3 elbow = Vec3(world[1] * Vec4(0, 0, 0, 1));
    EXPECT_NEAR(elbow.x, 0.0f, 1e-4f);
    EXPECT_NEAR(elbow.y, 2.0f, 1e-4f);
    // At rest the skin matrices are the identity; a vertex bound to the elbow follows it.
    const std::vector<Mat4> rest =
        SkinMatrices(skeleton, JointWorldMatrices(skeleton, RestPoses(skeleton)));
    const Vec4 atRest = rest[1] * Vec4(1.5f, 0, 0, 1);
    EXPECT_NEAR(atRest.x, 1.5f, kEps);
    const Vec3 moved = Vec3(SkinMatrices(skeleton, world)[1] * Vec4(1.5f, 0, 0, 1));
    EXPECT_NEAR(moved.y, 2.5f, 1e-4f);
}

}  // namespace
}  // namespace engine
