#pragma once
// Skeletons and keyframed clips, as a mesh file carries them (engine/render/mesh_data.hpp).
// A skeleton is a list of joints, each after its parent; a clip holds keyframe channels that
// drive one property of one joint. What a channel does not drive stays at the joint's rest
// pose. Sampling lives in clip_sampler.hpp.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/types.hpp"

namespace engine {

// A joint's local transform, composed as translate * rotate * scale like a scene object's.
struct JointPose {
    Vec3 translation{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};

    bool operator==(const JointPose&) const = default;
};

struct SkeletonJoint {
    std::string name;
    // Index of the parent joint, always lower than this joint's own index; -1 for a root.
    int parent = -1;
    JointPose rest;
    // Takes a bind-pose vertex into this joint's space, so that world * inverseBind moves a
    // vertex bound to the joint with it (identity at the rest pose for our own models).
    Mat4 inverseBind{1.0f};
};

enum class ChannelPath : uint8_t { Translation = 0, Rotation = 1, Scale = 2 };

// Keyframes of one property of one joint. Times are in seconds, ascending (equal neighbours
// make a step). Values are (x, y, z, unused) for translation and scale and a unit quaternion
// as (x, y, z, w) for rotation.
struct ClipChannel {
    uint16_t joint = 0;
    ChannelPath path = ChannelPath::Translation;
    std::vector<float> times;
    std::vector<Vec4> values;
};

struct AnimationClip {
    std::string name;
    // Seconds; a looping clip wraps at this time, a clamped one holds its last pose after it.
    float duration = 0;
    bool loop = false;
    std::vector<ClipChannel> channels;
};

// The clip of that name in `clips`, or null.
const AnimationClip* FindClip(const std::vector<AnimationClip>& clips, std::string_view name);

}  // namespace engine
