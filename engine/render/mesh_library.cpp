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
    // Each face: its outward normal and two edge directions with cross(u, v) == normal, so
    // the corners c - u - v, c + u - v, c + u + v, c - u + v run counter-clockwise about the
    // normal.
    struct Face {
        Vec3 normal, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    MeshData mesh;
    for (const Face& f : faces) {
        const Vec3 c = f.normal * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
        const auto base = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({c - u - v, f.normal, {0, 0}});
        mesh.vertices.push_back({c + u - v, f.normal, {1, 0}});
        mesh.vertices.push_back({c + u + v, f.normal, {1, 1}});
        mesh.vertices.push_back({c - u + v, f.normal, {0, 1}});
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
