#pragma once
// The shapes a model source builds from, each made around its own origin before the part's
// transform places it: boxes and planes, rounded boxes, spheres (ellipsoids), capsules,
// cylinders and cones (frustums), outlines extruded along z, profiles lathed about y and
// grids of cells (voxels).
// Normals are the smooth surface normals; FlatShade gives each triangle its own.

#include <string>
#include <vector>

#include "engine/math/types.hpp"

namespace modelbuild {

struct Shape {
    std::vector<engine::Vec3> positions;
    std::vector<engine::Vec3> normals;
    std::vector<engine::Vec2> uvs;  // planes only
    std::vector<uint32_t> indices;
};

// Centred boxes of `size`; the rounded one has edges of `radius` in `steps` steps.
Shape MakeBox(engine::Vec3 size);
Shape MakeRoundedBox(engine::Vec3 size, float radius, int steps);
// A plane of size.x by size.y on y = 0 facing up, with texture coordinates 0 to 1.
Shape MakePlane(engine::Vec2 size);
// An ellipsoid of these diameters.
Shape MakeSphere(engine::Vec3 size, int segments, int rings);
// Along y, centred, `length` from end to end.
Shape MakeCapsule(float radius, float length, int segments, int rings);
// Along y, centred, capped at both ends (a cap of radius 0 is left out).
Shape MakeFrustum(float bottomRadius, float topRadius, float height, int segments);
// The outline (x, y points in order, either turn) extruded `depth` along z, centred.
// Empty when the outline cannot be cut into triangles (it crosses itself).
Shape MakeExtrusion(const std::vector<engine::Vec2>& outline, float depth);
// The profile ((radius, y) points from bottom to top) turned about the y axis.
Shape MakeLathe(const std::vector<engine::Vec2>& profile, int segments);

// Cells of `cell` size in the notation of the statues' bricks: layers from the bottom, each
// a list of rows from the back (+z) to the front, each row from left (-x) to right, '#' a
// cell and '.' or ' ' none. Centred across x and z on the whole grid, bottom on y = 0; only
// the faces between a cell and an empty neighbour are made, each with its own normal.
Shape MakeVoxels(const std::vector<std::vector<std::string>>& layers, engine::Vec3 cell);

// False for a triangle of (nearly) no area: one whose area is below a millionth of the
// square of its longest edge, whatever its size, so that rounding cannot flip its facing.
bool HasArea(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c);

// Every triangle its own three vertices and its face normal; degenerate triangles dropped.
Shape FlatShade(const Shape& shape);
// Without triangles of (nearly) no area.
Shape WithoutDegenerateTriangles(const Shape& shape);

}  // namespace modelbuild
