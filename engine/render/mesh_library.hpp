#pragma once
// Meshes by name: the seam where models join the renderer. Content registers a mesh's
// vertices under the name MeshRenderer::mesh carries; the renderer uploads it on first use.
// A name with no registered mesh is drawn as the unit box (see Renderer), so a scene is
// visible before its models exist.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/math/types.hpp"

namespace engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
    // Axis-aligned bounds in the mesh's own space, for culling.
    Vec3 boundsMin{0, 0, 0};
    Vec3 boundsMax{0, 0, 0};

    // Sets the bounds from the vertices.
    void ComputeBounds();
};

// A box from -0.5 to 0.5 on every axis: 24 vertices (four a face, so each face has its own
// normal and flat shading) and 12 triangles, each face's uv square spanning 0 to 1.
MeshData UnitBoxMesh();

class MeshLibrary : public Service {
  public:
    MeshLibrary() = default;
    explicit MeshLibrary(Engine&) {}

    // Replaces any mesh of that name; renderers pick the new one up on their next frame.
    void Register(std::string name, MeshData mesh);
    // Null when no mesh has that name.
    const MeshData* Find(std::string_view name) const;
    // Counts every Register, so a renderer can tell that its uploaded copies are stale.
    uint64_t Revision() const { return revision_; }

  private:
    std::map<std::string, MeshData, std::less<>> meshes_;
    uint64_t revision_ = 0;
};

}  // namespace engine
