/*
 * Holds the stateless maths from keyframes to skin matrices. SampleClip maps playback time into
 * the clip, samples each channel there and writes the values over the rest poses. Crossfade can
 * mix two such pose lists joint by joint. JointWorldMatrices then chains the local poses down the
 * hierarchy, and SkinMatrices applies the inverse bind. Where two lists should match in length,
 * the shorter one sets the count.
 */
#include "engine/animation/clip_sampler.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/rotation.hpp"

namespace engine {

const AnimationClip* FindClip(const std::vector<AnimationClip>& clips, std::string_view name) {
    for (const AnimationClip& clip : clips) {
        if (clip.name == name) return &clip;
    }
    return nullptr;
}

// For a duration of 2, time 5 gives 1 when looping and 2 when clamped, and a looping -0.5 gives
// 1.5. The negated comparison also sends a NaN duration to 0.
float ClipLocalTime(const AnimationClip& clip, float time) {
    if (!(clip.duration > 0.0f) || !std::isfinite(time)) return 0.0f;
    if (!clip.loop) return std::clamp(time, 0.0f, clip.duration);
    float wrapped = std::fmod(time, clip.duration);
    if (wrapped < 0.0f) wrapped += clip.duration;
    // fmod of a value just below a whole number of loops can round up to the duration itself.
    return wrapped >= clip.duration ? 0.0f : wrapped;
}

namespace {

Quat ToQuat(Vec4 v) {
    // The quaternion constructor takes w first, while the keys store it last.
    return Quat(v.w, v.x, v.y, v.z);
}
Vec4 FromQuat(Quat q) {
    return Vec4(q.x, q.y, q.z, q.w);
}

Vec4 Interpolate(ChannelPath path, Vec4 a, Vec4 b, float t) {
    if (path == ChannelPath::Rotation) {
        // Rotations are normalised after blending so that rounding cannot let them drift from unit
        // length.
        return FromQuat(glm::normalize(SlerpShortest(ToQuat(a), ToQuat(b), t)));
    }
    return a + (b - a) * t;
}

}  // namespace

Vec4 SampleChannel(const ClipChannel& channel, float localTime) {
    // Only keys that have both a time and a value are used.
    const size_t count = std::min(channel.times.size(), channel.values.size());
    if (count == 0) return Vec4(0.0f);
    // These two early returns leave a time strictly between the first and last key, so `next`
    // below is at least 1 and less than count.
    if (count == 1 || localTime <= channel.times.front()) return channel.values.front();
    if (localTime >= channel.times[count - 1]) return channel.values[count - 1];
    // The first key after localTime; the one before it is the segment's start.
    const auto end = channel.times.begin() + static_cast<std::ptrdiff_t>(count);
    // With times 0, 1, 1, 2 and localTime 1, `next` is 3 and `prev` is 2, so a step shows its new
    // value exactly at its time.
    const size_t next = static_cast<size_t>(
        std::upper_bound(channel.times.begin(), end, localTime) - channel.times.begin());
    const size_t prev = next - 1;
    const float span = channel.times[next] - channel.times[prev];
    const float t = span > 0.0f ? (localTime - channel.times[prev]) / span : 1.0f;
    return Interpolate(channel.path, channel.values[prev], channel.values[next], t);
}

std::vector<JointPose> RestPoses(std::span<const SkeletonJoint> skeleton) {
    std::vector<JointPose> poses;
    poses.reserve(skeleton.size());
    for (const SkeletonJoint& joint : skeleton) poses.push_back(joint.rest);
    return poses;
}

std::vector<JointPose> SampleClip(const AnimationClip& clip,
                                  std::span<const SkeletonJoint> skeleton, float time) {
    std::vector<JointPose> poses = RestPoses(skeleton);
    const float localTime = ClipLocalTime(clip, time);
    for (const ClipChannel& channel : clip.channels) {
        // A channel for a joint this skeleton does not have is passed over.
        if (channel.joint >= poses.size()) continue;
        const Vec4 value = SampleChannel(channel, localTime);
        // If two channels drive the same property of a joint, the later one in the clip wins.
        JointPose& pose = poses[channel.joint];
        switch (channel.path) {
            case ChannelPath::Translation:
                pose.translation = Vec3(value);
                break;
            case ChannelPath::Rotation:
                pose.rotation = ToQuat(value);
                break;
            case ChannelPath::Scale:
                pose.scale = Vec3(value);
                break;
        }
    }
    return poses;
}

JointPose BlendPoses(const JointPose& from, const JointPose& to, float weight) {
    // Clamping keeps the blend between the two poses and lets out-of-range weights reach the exact
    // returns below.
    const float w = std::clamp(weight, 0.0f, 1.0f);
    // The end points are returned as they are, so weight 0 and 1 reproduce a sample exactly.
    if (w == 0.0f) return from;
    if (w == 1.0f) return to;
    JointPose blended;
    blended.translation = from.translation + (to.translation - from.translation) * w;
    blended.rotation = glm::normalize(SlerpShortest(from.rotation, to.rotation, w));
    blended.scale = from.scale + (to.scale - from.scale) * w;
    return blended;
}

std::vector<JointPose> Crossfade(std::span<const JointPose> from, std::span<const JointPose> to,
                                 float weight) {
    const size_t count = std::min(from.size(), to.size());
    std::vector<JointPose> blended;
    blended.reserve(count);
    for (size_t i = 0; i < count; ++i) blended.push_back(BlendPoses(from[i], to[i], weight));
    return blended;
}

Mat4 PoseMatrix(const JointPose& pose) {
    // Read from right to left for a vertex: scaled first, then rotated, then moved.
    return glm::translate(Mat4(1.0f), pose.translation) * glm::mat4_cast(pose.rotation) *
           glm::scale(Mat4(1.0f), pose.scale);
}

std::vector<Mat4> JointWorldMatrices(std::span<const SkeletonJoint> skeleton,
                                     std::span<const JointPose> poses) {
    const size_t count = std::min(skeleton.size(), poses.size());
    std::vector<Mat4> world(count, Mat4(1.0f));
    // For a chain with parents -1, 0, 1, the third matrix becomes local0 * local1 * local2, each
    // step reusing the parent's finished product.
    for (size_t i = 0; i < count; ++i) {
        const Mat4 local = PoseMatrix(poses[i]);
        const int parent = skeleton[i].parent;
        // Parents come first, so a parent's matrix is ready; a bad index counts as a root.
        world[i] = parent >= 0 && static_cast<size_t>(parent) < i ? world[parent] * local : local;
    }
    return world;
}

std::vector<Mat4> SkinMatrices(std::span<const SkeletonJoint> skeleton,
                               std::span<const Mat4> world) {
    const size_t count = std::min(skeleton.size(), world.size());
    std::vector<Mat4> skin(count);
    // The inverse bind acts first, taking the vertex into joint space before the joint's current
    // world matrix places it.
    for (size_t i = 0; i < count; ++i) skin[i] = world[i] * skeleton[i].inverseBind;
    return skin;
}

}  // namespace engine
