#pragma once
// Samples a clip into joint poses: linear between keyframes for translation and scale, the
// shorter slerp for rotation; before the first key a channel holds the first value, after the
// last it holds the last. The clip's time wraps for a looping clip and is clamped otherwise.
//
//   std::vector<JointPose> run = SampleClip(*mesh.FindClip("Run"), mesh.skeleton, t);
//   std::vector<JointPose> idle = SampleClip(*mesh.FindClip("Idle"), mesh.skeleton, t);
//   std::vector<Mat4> world = JointWorldMatrices(mesh.skeleton, Crossfade(idle, run, w));
//   std::vector<Mat4> skin = SkinMatrices(mesh.skeleton, world);   // per joint, for drawing

#include <span>
#include <vector>

#include "engine/animation/clip.hpp"

namespace engine {

// The time inside the clip that `time` seconds of playing reach: wrapped into
// [0, duration) for a looping clip, clamped to [0, duration] otherwise. A clip without
// length always answers 0.
float ClipLocalTime(const AnimationClip& clip, float time);

// One channel's value at `localTime` (already inside the clip), interpolated as its path says.
Vec4 SampleChannel(const ClipChannel& channel, float localTime);

// Every joint's local pose `time` seconds into the clip: its rest pose with the clip's
// channels applied. Channels naming a joint past the skeleton are ignored.
std::vector<JointPose> SampleClip(const AnimationClip& clip,
                                  std::span<const SkeletonJoint> skeleton, float time);

// The skeleton's rest poses.
std::vector<JointPose> RestPoses(std::span<const SkeletonJoint> skeleton);

// Blends two poses: weight 0 gives `from`, 1 gives `to` (translation and scale linearly,
// rotation by the shorter slerp). The weight is clamped to [0, 1].
JointPose BlendPoses(const JointPose& from, const JointPose& to, float weight);

// BlendPoses joint by joint; both lists must be of one length (the shorter one's length is
// used otherwise).
std::vector<JointPose> Crossfade(std::span<const JointPose> from, std::span<const JointPose> to,
                                 float weight);

Mat4 PoseMatrix(const JointPose& pose);

// Each joint's model-space matrix: its parent's matrix times its own local pose.
std::vector<Mat4> JointWorldMatrices(std::span<const SkeletonJoint> skeleton,
                                     std::span<const JointPose> poses);

// What a renderer uploads: world * inverseBind per joint.
std::vector<Mat4> SkinMatrices(std::span<const SkeletonJoint> skeleton,
                               std::span<const Mat4> world);

}  // namespace engine
