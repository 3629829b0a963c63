#pragma once
// Contact sheets of the built models, drawn on the CPU for looking at them before any GPU
// renderer exists: orthographic three-quarter view from the front right and above, flat
// shading with one light, a z-buffer. "Base" slots are tinted with the model's preview
// tint as the scene's material would tint them. A face seen from behind is drawn magenta,
// so inside-out triangles and holes show at once.

#include <filesystem>
#include <span>
#include <vector>

#include "tools/modelbuild/build.hpp"
#include "tools/modelbuild/model.hpp"

namespace modelbuild {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row by row from the top
    std::vector<float> depth;

    Image(int w, int h);
};

// Draws the mesh with its joints at `skin` (empty: the rest pose) into the cell at (x, y)
// of size `cell`, scaled so that `frame` (a box in model space) fits it.
void DrawMesh(Image& image, int x, int y, int cell, const engine::MeshData& mesh,
              std::span<const engine::Mat4> skin, engine::Rgba8 tint,
              const engine::MeshBounds& frame);

// Every model at rest in a grid, then for each model with a "Run" clip a row of eight
// frames of one cycle (and of "Idle" where it has one).
Image ContactSheet(const std::vector<BuiltModel>& models);

bool WritePng(const Image& image, const std::filesystem::path& file);

}  // namespace modelbuild
