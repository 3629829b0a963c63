/*
 * Builds triangle meshes from measurements, an outline, a profile or a grid of cells. The makers
 * append vertices and counter-clockwise quads to a local Shape: the round ones by handing profile
 * strips to Revolve, boxes and voxels by walking the kFaces table. Revolve, both boxes and the
 * extrusion finish with WithoutDegenerateTriangles, so they can lay out regular grids and let the
 * triangles that collapse at poles and tips fall away. Vertices are shared only where the surface
 * is smooth; a crisp edge has copies for each side. FlatShade takes a finished shape and rebuilds
 * it with separate triangles.
 */
#include "tools/modelbuild/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace modelbuild {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Accepts a normal of any length except zero, which cannot be normalised; callers skip or filter
// such cases first. The returned index is the base from which quads count their other corners.
uint32_t AddVertex(Shape& s, Vec3 p, Vec3 n) {
    s.positions.push_back(p);
    s.normals.push_back(glm::normalize(n));
    return static_cast<uint32_t>(s.positions.size() - 1);
}

// Two triangles a b c and a c d; a b c d run counter-clockwise seen from outside.
void AddQuad(Shape& s, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The cut runs from a to c. Where two neighbouring corners coincide, as at a pole, one
    // triangle collapses and the other still covers the surface.
    s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
}

// A box face's frame: the outward normal and two axes with u x v = n.
struct Face {
    Vec3 n, u, v;
};
// With u x v = n, the corners -u-v, +u-v, +u+v, -u+v run counter-clockwise seen from outside. A
// changed entry must keep that product, or its face turns inside out.
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

// The component of v on a coordinate axis, ignoring the axis's sign: for half sizes (1, 2, 3) and
// axis (0, -1, 0) it is 2, and multiplying the axis by it gives (0, -2, 0).
float Along(Vec3 axis, Vec3 v) {
    return glm::dot(glm::abs(axis), v);
}

// A profile point for a surface of revolution: radius and height, and the outward normal in
// that (radius, height) plane.
struct ProfilePoint {
    Vec2 at;
    Vec2 normal;
};

// Turns strips of profile points about y. Each strip runs from the bottom of the surface to
// its top with the outside to its right, so the quads face outwards.
Shape Revolve(const std::vector<std::vector<ProfilePoint>>& strips, int segments) {
    // Within a strip the rows share vertices, so it shades smoothly; separate strips share none,
    // so a crisp edge lies between them.
    Shape s;
    for (const std::vector<ProfilePoint>& strip : strips) {
        const auto first = static_cast<uint32_t>(s.positions.size());
        for (const ProfilePoint& p : strip) {
            for (int i = 0; i <= segments; ++i) {
                // Each row has segments + 1 vertices, so that a quad can use column i + 1 without
                // wrapping. The modulo gives the last column the angle 0 again, so the seam closes
                // exactly instead of by a rounded cos(2 pi). `segments` must be at least 1.
                const float phi =
                    kTau * static_cast<float>(i % segments) / static_cast<float>(segments);
                const float c = std::cos(phi), sn = std::sin(phi);
                AddVertex(s, {p.at.x * c, p.at.y, p.at.x * sn},
                          {p.normal.x * c, p.normal.y, p.normal.x * sn});
            }
        }
        const auto row = static_cast<uint32_t>(segments + 1);
        for (uint32_t j = 0; j + 1 < strip.size(); ++j) {
            for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
                // `a` is column i of row j, and a + row is the same column one profile point
                // further up. Going up first and then round in phi makes the quad face outwards.
                const uint32_t a = first + j * row + i;
                AddQuad(s, a, a + row, a + row + 1, a + 1);
            }
        }
    }
    return WithoutDegenerateTriangles(s);
}

// A crisp-edged profile: every edge its own strip with the edge's own normal.
std::vector<std::vector<ProfilePoint>> CrispStrips(const std::vector<Vec2>& profile) {
    std::vector<std::vector<ProfilePoint>> strips;
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const Vec2 e = profile[i + 1] - profile[i];
        // A repeated point has no direction to take a normal from. This also leaves out the cap at
        // a cone's tip.
        if (glm::length(e) <= 0.0f) continue;
        // The right-hand side of the direction of travel: an edge going up, (0, 1), gives (1, 0),
        // away from the axis, and a bottom cap going outwards, (1, 0), gives (0, -1), down.
        const Vec2 n = glm::normalize(Vec2(e.y, -e.x));
        strips.push_back({{profile[i], n}, {profile[i + 1], n}});
    }
    return strips;
}

// The z of the 3D cross product: positive when b lies counter-clockwise from a, zero when they are
// parallel.
float Cross2(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Needs a b c counter-clockwise. Points on the border count as inside, so a vertex that only
// touches an ear still blocks it.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(b - a, p - a) >= 0 && Cross2(c - b, p - b) >= 0 && Cross2(a - c, p - c) >= 0;
}

// True when segments ab and cd cross at a point inside both.
bool Cross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    // c and d must lie strictly on opposite sides of ab, and a and b strictly on opposite sides of
    // cd. Segments that merely touch or lie on one line give a zero and do not count as crossing.
    const float d1 = Cross2(b - a, c - a), d2 = Cross2(b - a, d - a), d3 = Cross2(d - c, a - c),
                d4 = Cross2(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool CrossesItself(const std::vector<Vec2>& poly) {
    const size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
        // Starts two edges on, because neighbouring edges share a corner, and visits each pair
        // once.
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (Cross(poly[i], poly[(i + 1) % n], poly[j], poly[(j + 1) % n])) return true;
        }
    }
    return false;
}

// Ear clipping of a counter-clockwise polygon; empty if it cannot be cut (it crosses itself).
std::vector<uint32_t> Triangulate(const std::vector<Vec2>& poly) {
    if (CrossesItself(poly)) return {};
    // The corners not yet cut off, as indices into `poly` in their original order. Each round
    // removes one, so 5 points give two ears and a last triangle, 3 in all.
    std::vector<uint32_t> left(poly.size());
    for (uint32_t i = 0; i < left.size(); ++i) left[i] = i;
    std::vector<uint32_t> triangles;
    while (left.size() > 3) {
        bool cut = false;
        for (size_t i = 0; i < left.size() && !cut; ++i) {
            // Adding the size before subtracting 1 keeps the unsigned index from wrapping below
            // zero at i = 0.
            const uint32_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                           ic = left[(i + 1) % left.size()];
            const Vec2 a = poly[ia], b = poly[ib], c = poly[ic];
            if (Cross2(b - a, c - b) <= 0) continue;  // reflex or flat corner
            bool empty = true;
            for (uint32_t other : left) {
                // Compares indices, not positions, so another point lying exactly on one of the
                // ear's corners blocks the cut.
                if (other != ia && other != ib && other != ic && InTriangle(poly[other], a, b, c))
                    empty = false;
            }
            if (!empty) continue;
            triangles.insert(triangles.end(), {ia, ib, ic});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        // A full round without an ear would otherwise repeat for ever.
        if (!cut) return {};
    }
    // The last three corners are taken without a test; if they lie on one line, MakeExtrusion's
    // final filter drops the triangle.
    triangles.insert(triangles.end(), left.begin(), left.end());
    return triangles;
}

}  // namespace

Shape MakeBox(Vec3 size) {
    Shape s;
    const Vec3 h = size * 0.5f;
    for (const Face& f : kFaces) {
        // Scales the face's axes to the half sizes, so the four corners are plain sums. Each face
        // has its own four vertices, 24 in all, which keeps the edges crisp.
        const Vec3 n = f.n * Along(f.n, h), u = f.u * Along(f.u, h), v = f.v * Along(f.v, h);
        const uint32_t a = AddVertex(s, n - u - v, f.n);
        AddVertex(s, n + u - v, f.n);
        AddVertex(s, n + u + v, f.n);
        AddVertex(s, n - u + v, f.n);
        AddQuad(s, a, a + 1, a + 2, a + 3);
    }
    return WithoutDegenerateTriangles(s);
}

// Lays a grid on each face of the full box and pulls its points onto the rounded surface. `radius`
// must be above 0 and no more than half the smallest side, and `steps` at least 1.
Shape MakeRoundedBox(Vec3 size, float radius, int steps) {
    Shape s;
    const Vec3 h = size * 0.5f;
    const Vec3 inner = h - Vec3(radius);
    // Grid coordinates along an axis of half size `half`: the rounding in `steps` rows at
    // each end and one flat cell between.
    auto coords = [&](float half) {
        // For half = 1, radius = 0.25 and steps = 2 this gives -1, -0.875, -0.75, 0.75, 0.875, 1.
        // When the radius equals the half size, the middle cell has no width and its triangles are
        // filtered out.
        std::vector<float> c;
        for (int i = 0; i <= steps; ++i)
            c.push_back(-half + radius * static_cast<float>(i) / static_cast<float>(steps));
        for (int i = steps; i >= 0; --i)
            c.push_back(half - radius * static_cast<float>(i) / static_cast<float>(steps));
        return c;
    };
    for (const Face& f : kFaces) {
        const std::vector<float> cu = coords(Along(f.u, h)), cv = coords(Along(f.v, h));
        const auto first = static_cast<uint32_t>(s.positions.size());
        for (float v : cv) {
            for (float u : cu) {
                const Vec3 p = f.n * Along(f.n, h) + f.u * u + f.v * v;
                // The nearest point of the inner box. Over the flat part, p differs from it only
                // along the face's normal, so the vertex stays where it is. On an edge the
                // difference is (r, r, 0), which gives the diagonal normal (0.707, 0.707, 0).
                // Neighbouring faces reach the same points there, so the surface closes.
                const Vec3 core = glm::clamp(p, -inner, inner);
                const Vec3 n = glm::normalize(p - core);
                AddVertex(s, core + n * radius, n);
            }
        }
        const auto row = static_cast<uint32_t>(cu.size());
        for (uint32_t j = 0; j + 1 < cv.size(); ++j) {
            for (uint32_t i = 0; i + 1 < cu.size(); ++i) {
                const uint32_t a = first + j * row + i;
                AddQuad(s, a, a + 1, a + row + 1, a + row);
            }
        }
    }
    return WithoutDegenerateTriangles(s);
}

Shape MakePlane(Vec2 size) {
    Shape s;
    const Vec2 h = size * 0.5f;
    const Vec3 up(0, 1, 0);
    // The corners run so that the quad faces +y. The texture coordinates below follow the same
    // order: u grows with x and v with z.
    AddVertex(s, {-h.x, 0, -h.y}, up);
    AddVertex(s, {-h.x, 0, h.y}, up);
    AddVertex(s, {h.x, 0, h.y}, up);
    AddVertex(s, {h.x, 0, -h.y}, up);
    s.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    AddQuad(s, 0, 1, 2, 3);
    return s;
}

Shape MakeSphere(Vec3 size, int segments, int rings) {
    std::vector<ProfilePoint> arc;
    for (int j = 0; j <= rings; ++j) {
        const float t =
            std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(rings);
        // Runs from the bottom pole (0, -1) to the top pole (0, 1), as Revolve needs. On the unit
        // circle a point is its own normal.
        const Vec2 p(std::sin(t), -std::cos(t));
        arc.push_back({p, p});
    }
    Shape s = Revolve({arc}, segments);
    const Vec3 r = size * 0.5f;
    for (Vec3& p : s.positions) p *= r;
    // An ellipsoid's normal is the unit sphere's divided by the radii.
    for (Vec3& n : s.normals) n = glm::normalize(n / r);
    return s;
}

Shape MakeCapsule(float radius, float length, int segments, int rings) {
    // Half the length of the straight part. A length below twice the radius gives 0, so the result
    // is a full sphere, longer than asked for.
    const float half = std::max(0.0f, length * 0.5f - radius);
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= rings; ++j) {  // bottom cap, pole to equator
        const float t =
            0.5f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(rings);
        const Vec2 n(std::sin(t), -std::cos(t));
        profile.push_back({n * radius + Vec2(0, -half), n});
    }
    // The equator appears twice, at -half and at +half, with the same outward normal. The quads
    // between the two rows are the cylinder's wall, and as everything is one strip it shades
    // smoothly into the caps.
    for (int j = 0; j <= rings; ++j) {  // top cap, equator to pole
        const float t =
            0.5f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(rings);
        const Vec2 n(std::cos(t), std::sin(t));
        profile.push_back({n * radius + Vec2(0, half), n});
    }
    return Revolve({profile}, segments);
}

Shape MakeFrustum(float bottomRadius, float topRadius, float height, int segments) {
    const float h = height * 0.5f;
    // The first and last profile edges are the caps. With topRadius 0 the last two points
    // coincide, CrispStrips skips that edge, and the side runs to a tip.
    return MakeLathe({{0, -h}, {bottomRadius, -h}, {topRadius, h}, {0, h}}, segments);
}

Shape MakeExtrusion(const std::vector<Vec2>& outline, float depth) {
    std::vector<Vec2> poly = outline;
    float area = 0;
    // The shoelace sum, twice the signed area and negative for a clockwise outline. Both
    // Triangulate and the side normals below rely on a counter-clockwise one. The outline needs at
    // least three points, as the cap is read in threes.
    for (size_t i = 0; i < poly.size(); ++i) area += Cross2(poly[i], poly[(i + 1) % poly.size()]);
    if (area < 0) std::reverse(poly.begin(), poly.end());
    const std::vector<uint32_t> cap = Triangulate(poly);
    if (cap.empty()) return {};
    Shape s;
    const float h = depth * 0.5f;
    for (float side : {1.0f, -1.0f}) {
        const auto first = static_cast<uint32_t>(s.positions.size());
        for (Vec2 p : poly) AddVertex(s, {p.x, p.y, side * h}, {0, 0, side});
        for (size_t i = 0; i < cap.size(); i += 3) {
            // The front face keeps the outline's turn; the back face is seen from behind.
            const uint32_t b = cap[i + 1], c = cap[i + 2];
            s.indices.insert(s.indices.end(), {first + cap[i], first + (side > 0 ? b : c),
                                               first + (side > 0 ? c : b)});
        }
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        // The right-hand side of the edge, which is outside for a counter-clockwise outline: from
        // (0, 0) to (1, 0) it is (0, -1). A repeated point gives zero length and no side.
        const Vec3 n(q.y - p.y, p.x - q.x, 0);
        if (glm::length(n) <= 0.0f) continue;
        const uint32_t a = AddVertex(s, {p.x, p.y, -h}, n);
        AddVertex(s, {q.x, q.y, -h}, n);
        AddVertex(s, {q.x, q.y, h}, n);
        AddVertex(s, {p.x, p.y, h}, n);
        AddQuad(s, a, a + 1, a + 2, a + 3);
    }
    return WithoutDegenerateTriangles(s);
}

Shape MakeLathe(const std::vector<Vec2>& profile, int segments) {
    return Revolve(CrispStrips(profile), segments);
}

Shape MakeVoxels(const std::vector<std::vector<std::string>>& layers, Vec3 cell) {
    // Measured over the whole grid, so layers and rows of different lengths stay lined up with
    // each other.
    size_t width = 0, depth = 0;
    for (const std::vector<std::string>& rows : layers) {
        depth = std::max(depth, rows.size());
        for (const std::string& row : rows) width = std::max(width, row.size());
    }
    // Anything outside the grid or past the end of a short row counts as empty, so border cells
    // get their outer faces. The indices are signed because a neighbour may be at -1.
    const auto filled = [&](long x, long y, long r) {
        if (y < 0 || y >= static_cast<long>(layers.size())) return false;
        const std::vector<std::string>& rows = layers[static_cast<size_t>(y)];
        if (r < 0 || r >= static_cast<long>(rows.size())) return false;
        const std::string& row = rows[static_cast<size_t>(r)];
        return x >= 0 && x < static_cast<long>(row.size()) && row[static_cast<size_t>(x)] == '#';
    };
    // In cell units, with row 0 furthest towards +z. For a width of 3 the cell centres in x lie at
    // -1, 0 and 1.
    const Vec3 origin(-static_cast<float>(width) * 0.5f, 0, static_cast<float>(depth) * 0.5f);
    Shape s;
    for (long y = 0; y < static_cast<long>(layers.size()); ++y) {
        for (long r = 0; r < static_cast<long>(depth); ++r) {
            for (long x = 0; x < static_cast<long>(width); ++x) {
                if (!filled(x, y, r)) continue;
                // The cell's centre in cell units; rows run from the back towards -z.
                const Vec3 centre =
                    origin + Vec3(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                                  -static_cast<float>(r) - 0.5f);
                for (const Face& f : kFaces) {
                    // A step along +z is a row towards the back.
                    if (filled(x + static_cast<long>(f.n.x), y + static_cast<long>(f.n.y),
                               r - static_cast<long>(f.n.z)))
                        continue;
                    const Vec3 n = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
                    // Works in cell units and multiplies by `cell` last, so cells need not be
                    // cubes. The normals stay as they are, since the faces remain aligned with the
                    // axes.
                    const uint32_t a = AddVertex(s, (centre + n - u - v) * cell, f.n);
                    AddVertex(s, (centre + n + u - v) * cell, f.n);
                    AddVertex(s, (centre + n + u + v) * cell, f.n);
                    AddVertex(s, (centre + n - u + v) * cell, f.n);
                    AddQuad(s, a, a + 1, a + 2, a + 3);
                }
            }
        }
    }
    return s;
}

bool HasArea(Vec3 a, Vec3 b, Vec3 c) {
    const float longest = std::max({glm::length(b - a), glm::length(c - b), glm::length(a - c)});
    // The cross product's length is twice the area: with a longest edge of 2 it must reach 4e-6.
    // Being relative, the limit also catches the sliver at a sphere's top pole, where sin(pi) in
    // float is about -8.7e-8 rather than 0. Three equal points need the first test, as 0 >= 0
    // would pass.
    return longest > 0.0f && glm::length(glm::cross(b - a, c - a)) >= 1e-6f * longest * longest;
}

Shape WithoutDegenerateTriangles(const Shape& shape) {
    // The vertices are all kept, even those no longer used, so the remaining indices and the
    // texture coordinates stay valid.
    Shape s = shape;
    s.indices.clear();
    for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
        const Vec3 a = shape.positions[shape.indices[i]], b = shape.positions[shape.indices[i + 1]],
                   c = shape.positions[shape.indices[i + 2]];
        if (!HasArea(a, b, c)) continue;
        s.indices.insert(s.indices.end(), shape.indices.begin() + static_cast<std::ptrdiff_t>(i),
                         shape.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    return s;
}

Shape FlatShade(const Shape& shape) {
    Shape s;
    // Filtered first, because a triangle without area has no normal to give its corners.
    const Shape clean = WithoutDegenerateTriangles(shape);
    for (size_t i = 0; i + 2 < clean.indices.size(); i += 3) {
        const uint32_t ia = clean.indices[i], ib = clean.indices[i + 1], ic = clean.indices[i + 2];
        const Vec3 a = clean.positions[ia], b = clean.positions[ib], c = clean.positions[ic];
        const Vec3 n = glm::cross(b - a, c - a);
        for (uint32_t index : {ia, ib, ic}) {
            // The three corners are copied even where triangles share them, so a box of 12
            // triangles goes from 24 vertices to 36. The cross product is left unscaled, as
            // AddVertex normalises it.
            AddVertex(s, clean.positions[index], n);
            if (!clean.uvs.empty()) s.uvs.push_back(clean.uvs[index]);
        }
        const auto last = static_cast<uint32_t>(s.positions.size());
        s.indices.insert(s.indices.end(), {last - 3, last - 2, last - 1});
    }
    return s;
}

}  // namespace modelbuild
