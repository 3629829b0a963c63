#pragma once
// Meshes as the game ships them: a compact binary file per model, built from glTF by
// tools/modelbuild, holding everything a renderer needs on the CPU side: vertex positions,
// normals, colours (and texture coordinates where a material is textured), triangle indices
// split into material slots, the joints each vertex follows rigidly with their rest pose, and
// keyframed clips. A mesh named "Ant/Player" in the scene lives in
// <content>/models/Ant/Player.mesh; models/index.txt lists every built name.
//
// The file, little-endian throughout, no padding:
//   header   "BRVM", u16 version (1), u16 flags (bit 0: texture coordinates), u32 file size,
//            u32 vertex count (at most 65535), u32 index count (a multiple of 3),
//            u32 slot count, u32 joint count, u32 clip count                       (32 bytes)
//   vertices f32x3 positions, f32x3 normals (unit length), u8x4 colours (RGBA),
//            f32x2 texture coordinates if flagged, u16 joint index if there are joints
//   indices  u16 each, below the vertex count
//   slots    name, u32 first index, u32 index count: in order, together covering every index
//   joints   name, i32 parent (-1 or an earlier joint), f32x3 translation, f32x4 rotation
//            (x, y, z, w, unit), f32x3 scale, f32x16 inverse bind matrix (column-major)
//   clips    name, f32 duration, u8 loop, u32 channel count, then per channel: u16 joint,
//            u8 path (0 translation, 1 rotation, 2 scale), u32 key count (at least 1),
//            f32 times (ascending, within the duration), f32x3 values (f32x4 for rotation)
// A name is a u16 byte length (1 to 255) and its UTF-8 bytes. The file ends right after the
// last clip. Coordinates are the engine's: x right, y up, z forward, in world units.
//
// Reading checks every count against the bytes that are left before it allocates anything
// and every value against the rules above, so a broken or truncated file is an error naming
// the file, what was being read and where, never a crash.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/clip.hpp"
#include "engine/math/types.hpp"

namespace engine {

inline constexpr char kMeshMagic[4] = {'B', 'R', 'V', 'M'};
inline constexpr uint16_t kMeshVersion = 1;
inline constexpr size_t kMeshHeaderBytes = 32;
inline constexpr uint32_t kMeshMaxVertices = 65535;

// A run of triangles drawn with one material. `material` is the slot's name in the model;
// a renderer decides what it maps to (our models use "Base", tinted by the renderer's
// material, and "Paint", drawn in its vertex colours).
struct MeshSlot {
    std::string material;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;

    bool operator==(const MeshSlot&) const = default;
};

struct MeshBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 Size() const { return max - min; }
};

struct MeshData {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Rgba8> colors;
    // Empty, or one per vertex.
    std::vector<Vec2> uvs;
    // Empty for a mesh without joints, or the joint each vertex follows.
    std::vector<uint16_t> vertexJoints;
    std::vector<uint16_t> indices;
    std::vector<MeshSlot> slots;
    std::vector<SkeletonJoint> skeleton;
    std::vector<AnimationClip> clips;

    size_t TriangleCount() const { return indices.size() / 3; }
    // The box around every vertex at the rest pose; zero for an empty mesh.
    MeshBounds Bounds() const;
    const AnimationClip* FindClip(std::string_view name) const {
        return engine::FindClip(clips, name);
    }
};

// Either a mesh or an error naming the file ("models/Ant/Player.mesh: truncated: ...").
struct MeshLoadResult {
    std::optional<MeshData> mesh;
    std::string error;

    explicit operator bool() const { return mesh.has_value(); }
};

// Reads a mesh file's bytes; `source` names the file in errors.
MeshLoadResult DecodeMesh(std::string_view bytes, std::string_view source);
// Reads a mesh file (at most 64 MiB).
MeshLoadResult LoadMeshFile(const std::filesystem::path& file);
// The file bytes for a mesh. The mesh is written as it is: DecodeMesh of the result is the
// check that it keeps the rules.
std::string EncodeMesh(const MeshData& mesh);

// Where a mesh of that scene name lives, relative to the content folder
// ("Ant/Player" -> "models/Ant/Player.mesh"); empty for a name that is not a plain relative
// path of letters, digits, '_', '-', '.' and '/' (no "..", no empty steps).
std::optional<std::filesystem::path> MeshFileName(std::string_view meshName);
inline constexpr std::string_view kMeshIndexFile = "models/index.txt";

}  // namespace engine
