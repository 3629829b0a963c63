#pragma once
// Meshes by name: the seam where models join the renderer. The built models of a content
// folder (models/index.txt and the mesh files it names, see mesh_data.hpp) are registered
// under their scene names, the names MeshRenderer::mesh carries; the renderer uploads each
// on first use. A name with no registered mesh is drawn as the unit box (see Renderer), so
// a scene is visible before all its models exist.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/mesh_data.hpp"

namespace engine {

// A box from -0.5 to 0.5 on every axis: 24 white vertices (four a face, so each face has its
// own normal and flat shading) and 12 triangles in one "Base" slot, each face's uv square
// spanning 0 to 1.
MeshData UnitBoxMesh();

class MeshLibrary : public Service {
  public:
    MeshLibrary() = default;
    explicit MeshLibrary(Engine&) {}

    // Replaces any mesh of that name; renderers pick the new one up on their next frame.
    void Register(std::string name, MeshData mesh);
    // Registers every mesh models/index.txt names; a missing index or a broken file adds an
    // error (naming the file) and the others still load. Returns the errors.
    std::vector<std::string> LoadAll(const std::filesystem::path& contentDir);
    // Null when no mesh has that name.
    const MeshData* Find(std::string_view name) const;
    const std::map<std::string, MeshData, std::less<>>& Meshes() const { return meshes_; }
    // Counts every registration, so a renderer can tell that its uploaded copies are stale.
    uint64_t Revision() const { return revision_; }

  private:
    std::map<std::string, MeshData, std::less<>> meshes_;
    uint64_t revision_ = 0;
};

// Registers the content folder's built models in `engine`'s MeshLibrary, logging each error;
// returns how many meshes loaded.
size_t LoadBuiltModels(Engine& engine, const std::filesystem::path& contentDir);

}  // namespace engine
