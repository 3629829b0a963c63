#pragma once
// A model as modelbuild holds it between its steps: triangle parts in their joint's space,
// the joints with their rest poses, and the clips. Coordinates are the engine's (x right,
// y up, z forward); glTF's mirror image is dealt with where .glb files are written and read.

#include <string>
#include <vector>

#include "engine/animation/clip.hpp"
#include "engine/math/types.hpp"

namespace modelbuild {

using engine::Quat;
using engine::Rgba8;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// Triangles with one material slot on one joint (-1: the model's own space). Triangles are
// wound so that cross(b - a, c - a) points out of the surface.
struct Part {
    int joint = -1;
    std::string slot = "Base";
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Rgba8> colors;
    // Empty, or one per vertex.
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;
};

struct Model {
    std::vector<engine::SkeletonJoint> joints;
    std::vector<Part> parts;
    std::vector<engine::AnimationClip> clips;
};

}  // namespace modelbuild
