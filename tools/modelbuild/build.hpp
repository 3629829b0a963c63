#pragma once
// The model build: every source in the sources folder (a model JSON, or a .glb dropped in
// from a modelling program) becomes <out>/<name>.mesh, checked by loading it back with the
// engine's reader, and <out>/index.txt lists the names. Model JSONs pass through glTF on the
// way, written to the glTF folder for anyone to open. Nothing is written while any source
// has a problem.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/render/mesh_data.hpp"

namespace modelbuild {

struct BuildOptions {
    std::filesystem::path sources;  // content/source/models
    std::filesystem::path outDir;   // <content>/models
    std::filesystem::path glbDir;   // where the .glb of each model JSON goes; empty: nowhere
};

struct BuiltModel {
    std::string name;
    engine::MeshData mesh;
    engine::Rgba8 previewTint{255, 255, 255, 255};
    size_t fileBytes = 0;
};

struct BuildResult {
    std::vector<std::string> errors;
    std::vector<BuiltModel> models;  // by name
};

// Builds in memory; WriteModels writes the result.
BuildResult BuildModels(const BuildOptions& options);
// Writes each mesh, the index, and removes .mesh files of models no longer built; every
// written mesh is read back with engine::LoadMeshFile. Returns the problems.
std::vector<std::string> WriteModels(const BuildOptions& options, const BuildResult& built);

}  // namespace modelbuild
