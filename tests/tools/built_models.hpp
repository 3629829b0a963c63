#pragma once
// The models the build left in build/<preset>/content/models, loaded once for the tests that
// hold them to the scene; a model that fails to load fails the test that first asks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/mesh_data.hpp"
#include "engine/render/mesh_library.hpp"

namespace engine {

inline std::filesystem::path ContentDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return dir ? dir : "";
}

inline const MeshLibrary& Library() {
    static const MeshLibrary library = [] {
        MeshLibrary l;
        for (const std::string& e : l.LoadAll(ContentDir())) ADD_FAILURE() << e;
        return l;
    }();
    return library;
}

// The index of the mesh's joint of that name; 0 after a failure when it has none.
inline int JointIndex(const MeshData& mesh, const std::string& name) {
    for (size_t i = 0; i < mesh.skeleton.size(); ++i) {
        if (mesh.skeleton[i].name == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no joint " << name;
    return 0;
}

// The vertex that lies farthest from `from` at rest (among those bound to `joint`, if given):
// a hand's tip from its shoulder, a tool's far end from its grip.
inline size_t FarthestVertex(const MeshData& mesh, Vec3 from, int joint = -1) {
    size_t best = 0;
    float distance = -1;
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        if (joint >= 0 && mesh.vertexJoints[v] != joint) continue;
        const float d = glm::distance(mesh.positions[v], from);
        if (d > distance) distance = d, best = v;
    }
    return best;
}

}  // namespace engine
