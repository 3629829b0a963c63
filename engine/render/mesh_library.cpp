#include "engine/render/mesh_library.hpp"

#include <glm/common.hpp>

namespace engine {

void MeshData::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    boundsMin = boundsMax = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

MeshData UnitBoxMesh() {
    // Each face: its outward normal and the directions right and up as seen from outside
    // it (world left-handed: cross(right, up) points into the box). u runs right, v up, and
    // the triangles' corners run clockwise on screen seen from outside, as the renderer's
    // front faces do.
    struct Face {
        Vec3 normal, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    MeshData mesh;
    for (const Face& f : faces) {
        const Vec3 c = f.normal * 0.5f, r = f.right * 0.5f, u = f.up * 0.5f;
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({c - r - u, f.normal, {0, 0}});
        mesh.vertices.push_back({c - r + u, f.normal, {0, 1}});
        mesh.vertices.push_back({c + r + u, f.normal, {1, 1}});
        mesh.vertices.push_back({c + r - u, f.normal, {1, 0}});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
    }
    mesh.ComputeBounds();
    return mesh;
}

void MeshLibrary::Register(std::string name, MeshData mesh) {
    meshes_.insert_or_assign(std::move(name), std::move(mesh));
    ++revision_;
}

const MeshData* MeshLibrary::Find(std::string_view name) const {
    auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : &it->second;
}

}  // namespace engine
