#include "engine/render/mesh_library.hpp"

#include <algorithm>

#include "engine/log/log.hpp"
#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

// The index names each built mesh on a line, a few kB for the whole game.
constexpr size_t kMaxIndexBytes = 1u << 20;

}  // namespace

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
        const auto base = static_cast<uint16_t>(mesh.positions.size());
        const Vec3 corners[] = {c - r - u, c - r + u, c + r + u, c + r - u};
        const Vec2 uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (int i = 0; i < 4; ++i) {
            mesh.positions.push_back(corners[i]);
            mesh.normals.push_back(f.normal);
            mesh.colors.push_back({255, 255, 255, 255});
            mesh.uvs.push_back(uvs[i]);
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back(static_cast<uint16_t>(base + i));
    }
    mesh.slots.push_back({"Base", 0, static_cast<uint32_t>(mesh.indices.size())});
    return mesh;
}

void MeshLibrary::Register(std::string name, MeshData mesh) {
    meshes_.insert_or_assign(std::move(name), std::move(mesh));
    ++revision_;
}

std::vector<std::string> MeshLibrary::LoadAll(const std::filesystem::path& contentDir) {
    std::vector<std::string> errors;
    const std::filesystem::path indexFile = contentDir / kMeshIndexFile;
    std::string index;
    if (ReadWholeFile(indexFile, kMaxIndexBytes, index)) {
        return {indexFile.string() + ": cannot be opened"};
    }
    int line = 0;
    for (size_t start = 0; start < index.size();) {
        const size_t end = std::min(index.find('\n', start), index.size());
        const std::string name = index.substr(start, end - start);
        start = end + 1;
        ++line;
        if (name.empty()) continue;
        const std::optional<std::filesystem::path> file = MeshFileName(name);
        if (!file) {
            errors.push_back(indexFile.string() + ":" + std::to_string(line) + ": \"" + name +
                             "\" is not a mesh name");
            continue;
        }
        MeshLoadResult loaded = LoadMeshFile(contentDir / *file);
        if (!loaded) {
            errors.push_back(loaded.error);
            continue;
        }
        Register(name, std::move(*loaded.mesh));
    }
    return errors;
}

const MeshData* MeshLibrary::Find(std::string_view name) const {
    auto it = meshes_.find(name);
    return it == meshes_.end() ? nullptr : &it->second;
}

size_t LoadBuiltModels(Engine& engine, const std::filesystem::path& contentDir) {
    MeshLibrary& library = engine.GetService<MeshLibrary>();
    const uint64_t before = library.Revision();
    for (const std::string& error : library.LoadAll(contentDir)) {
        Log::Error("MeshLibrary: " + error);
    }
    // Each loaded mesh is one registration.
    return static_cast<size_t>(library.Revision() - before);
}

}  // namespace engine
