#pragma once
// modelbuild's glTF side. glTF is right-handed with x to the model's left; the engine is
// left-handed with x to the right, so both directions mirror x (positions, normals, joint
// and key transforms) and turn each triangle round, keeping cross(b - a, c - a) outward.
//
// Written files hold one node per joint (a single "Model" node for a model without joints)
// whose mesh has the joint's parts in its own space, one primitive per material slot with
// POSITION, NORMAL, COLOR_0 and, where textured, TEXCOORD_0; one material per slot named
// after it; one animation per clip, with {"loop": true|false} in its extras.
//
// Read files may be any binary glTF of triangles: every node of the default scene becomes a
// joint and its meshes follow it rigidly (a model without animations is baked into one
// static mesh without joints). Missing normals are worked out from the triangles, missing
// colours are white, a material's base colour factor is multiplied into the vertex colours,
// and an animation without a loop flag loops. Skins and morph targets are refused.

#include <optional>
#include <string>
#include <vector>

#include "engine/render/mesh_data.hpp"
#include "tools/modelbuild/model.hpp"

namespace modelbuild {

// The .glb bytes of a model; `name` becomes the asset's generator note and root name.
std::string WriteGlb(const Model& model, const std::string& name);

struct GlbResult {
    std::optional<engine::MeshData> mesh;
    std::vector<std::string> errors;
};

// The mesh in a .glb file's bytes; errors name `file`.
GlbResult ConvertGlb(const std::string& bytes, const std::string& file);

}  // namespace modelbuild
