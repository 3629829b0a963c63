/*
 * Rasterises built meshes in software into an RGB image and writes that image as a PNG.
 * ContactSheet lays out the cells, paints their backgrounds and hands each rest pose or sampled
 * clip frame to DrawMesh, which turns the vertices into view space, fits them to the cell and
 * depth-tests the pixels they cover. The depth buffer belongs to the image but is refilled on each
 * DrawMesh call, so separate drawings do not compete in depth. A cell's Fill has to come before
 * its DrawMesh, or it would paint over the model.
 */
#include "tools/modelbuild/preview.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/clip_sampler.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace modelbuild {

using engine::Mat4;

namespace {

// The sheet is 240 * 5 = 1200 pixels wide. kFrames should divide that width evenly (1200 / 8 =
// 150), or the integer division in ContactSheet leaves a bare margin at the right of the strips.
constexpr int kCell = 240;
constexpr int kColumns = 5;
constexpr int kFrames = 8;

// Yawed so the model's front (+z) turns to the camera and its right side shows, then tipped
// towards the camera to show its top. The camera looks along +z.
Mat4 ViewRotation() {
    // The right-hand factor acts first: yaw about the model's own y axis, then tip about the
    // view's x axis. Swapped, the model would lean sideways.
    return glm::rotate(Mat4(1), glm::radians(-28.0f), Vec3(1, 0, 0)) *
           glm::rotate(Mat4(1), glm::radians(145.0f), Vec3(0, 1, 0));
}

// Twice the signed area of triangle a b p. The sign tells on which side of a to b the point lies,
// and dividing by the whole triangle's value gives a barycentric weight.
float EdgeFn(glm::vec2 a, glm::vec2 b, glm::vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Clipped to the image, so a rectangle may reach past its borders. `color` runs from 0 to 255
// here, unlike the 0 to 1 colours inside DrawMesh.
void Fill(Image& image, int x0, int y0, int w, int h, Vec3 color) {
    for (int y = std::max(0, y0); y < std::min(image.height, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width, x0 + w); ++x) {
            for (int c = 0; c < 3; ++c)
                image.rgb[static_cast<size_t>((y * image.width + x) * 3 + c)] =
                    static_cast<uint8_t>(color[c]);
        }
    }
}

}  // namespace

// The background is a light grey. The zero depths only size the buffer; DrawMesh refills them
// before its first test.
Image::Image(int w, int h)
    : width(w),
      height(h),
      rgb(static_cast<size_t>(w * h * 3), 235),
      depth(static_cast<size_t>(w * h), 0) {}

void DrawMesh(Image& image, int x, int y, int cell, const engine::MeshData& mesh,
              std::span<const Mat4> skin, engine::Rgba8 tint, const engine::MeshBounds& frame) {
    const Mat4 view = ViewRotation();
    // Scale and centre from the frame box's eight corners as seen.
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    // The three bits of `corner` choose min or max per axis: 5 is binary 101, so max.x, min.y,
    // max.z.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p((corner & 1) ? frame.max.x : frame.min.x,
                     (corner & 2) ? frame.max.y : frame.min.y,
                     (corner & 4) ? frame.max.z : frame.min.z);
        const Vec3 v = Vec3(view * Vec4(p, 1));
        lo = glm::min(lo, v), hi = glm::max(hi, v);
    }
    // The larger seen extent takes 86% of the cell: in a cell of 240, an extent of 2 units gives
    // 206.4 / 2 = 103.2 pixels per unit. The 1e-6 keeps a frame without extent from dividing by
    // zero.
    const float scale =
        0.86f * static_cast<float>(cell) / std::max({hi.x - lo.x, hi.y - lo.y, 1e-6f});
    const glm::vec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    std::fill(image.depth.begin(), image.depth.end(), std::numeric_limits<float>::max());
    // Points towards the light and is fixed in view space, on the camera's side because z is
    // negative, so the lighting does not depend on the pose.
    const Vec3 light = glm::normalize(Vec3(-0.45f, 0.8f, -0.55f));
    for (const engine::MeshSlot& slot : mesh.slots) {
        const Vec3 slotTint =
            slot.material == "Base" ? Vec3(tint.r, tint.g, tint.b) / 255.0f : Vec3(1);
        for (uint32_t i = slot.firstIndex; i < slot.firstIndex + slot.indexCount; i += 3) {
            Vec3 v[3];
            glm::vec2 s[3];
            Vec3 color(0);
            for (int k = 0; k < 3; ++k) {
                const uint16_t index = mesh.indices[i + static_cast<uint32_t>(k)];
                Vec4 p(mesh.positions[index], 1);
                // Each vertex follows a single joint, without blended weights. A mesh without
                // vertexJoints stays at rest whatever `skin` holds.
                if (!skin.empty() && !mesh.vertexJoints.empty())
                    p = skin[mesh.vertexJoints[index]] * p;
                v[k] = Vec3(view * p);
                // Orthographic: z plays no part in the position. The y term is subtracted because
                // image rows count downwards.
                s[k] = glm::vec2(static_cast<float>(x) + static_cast<float>(cell) * 0.5f +
                                     (v[k].x - centre.x) * scale,
                                 static_cast<float>(y) + static_cast<float>(cell) * 0.5f -
                                     (v[k].y - centre.y) * scale);
                color += Vec3(mesh.colors[index].r, mesh.colors[index].g, mesh.colors[index].b) /
                         (3.0f * 255.0f);
            }
            // Taken from the posed corners in view space, not from the mesh's normals. It points
            // out of the side where the corners run counter-clockwise, and a negative z means that
            // side faces the camera.
            const Vec3 n = glm::normalize(glm::cross(v[1] - v[0], v[2] - v[0]));
            const bool front = n.z < 0;
            const Vec3 lit =
                front ? color * slotTint * (0.38f + 0.62f * std::max(0.0f, glm::dot(n, light)))
                      : Vec3(1, 0, 1);
            const float area = EdgeFn(s[0], s[1], s[2]);
            // Drops triangles seen edge-on or without area before the divisions by `area` below.
            if (std::abs(area) < 1e-9f) continue;
            const int minX =
                std::max(x, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
            const int maxX = std::min(
                x + cell - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
            const int minY =
                std::max(y, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
            const int maxY = std::min(
                y + cell - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
            for (int py = std::max(minY, 0); py <= maxY && py < image.height; ++py) {
                for (int px = std::max(minX, 0); px <= maxX && px < image.width; ++px) {
                    // Samples at the pixel's centre. Dividing by the signed area makes the weights
                    // positive inside for either winding, so back faces are drawn too. Weights of
                    // zero count as inside, which leaves no gaps along shared edges.
                    const glm::vec2 p(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
                    const float w0 = EdgeFn(s[1], s[2], p) / area,
                                w1 = EdgeFn(s[2], s[0], p) / area,
                                w2 = EdgeFn(s[0], s[1], p) / area;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * v[0].z + w1 * v[1].z + w2 * v[2].z;
                    const size_t at = static_cast<size_t>(py * image.width + px);
                    // Smaller z is nearer. At equal depth the triangle drawn first stays.
                    if (z >= image.depth[at]) continue;
                    image.depth[at] = z;
                    for (int c = 0; c < 3; ++c) {
                        image.rgb[at * 3 + static_cast<size_t>(c)] =
                            static_cast<uint8_t>(std::clamp(lit[c], 0.0f, 1.0f) * 255.0f);
                    }
                }
            }
        }
    }
}

Image ContactSheet(const std::vector<BuiltModel>& models) {
    struct Strip {
        // Both pointers refer to data owned by `models`, which outlives the strips.
        const BuiltModel* model;
        const engine::AnimationClip* clip;
    };
    std::vector<Strip> strips;
    for (const BuiltModel& m : models) {
        for (const char* name : {"Run", "Idle"}) {
            if (const engine::AnimationClip* clip = m.mesh.FindClip(name))
                strips.push_back({&m, clip});
        }
    }
    // Rounds up: 7 models give (7 + 4) / 5 = 2 rows. With 3 strips the sheet is then 2 * 240 + 3 *
    // 150 = 930 pixels high.
    const int gridRows = static_cast<int>((models.size() + kColumns - 1) / kColumns);
    const int stripCell = kCell * kColumns / kFrames;
    Image image(kCell * kColumns, gridRows * kCell + static_cast<int>(strips.size()) * stripCell);
    for (size_t i = 0; i < models.size(); ++i) {
        const int cx = static_cast<int>(i % kColumns) * kCell,
                  cy = static_cast<int>(i / kColumns) * kCell;
        // The inset leaves the image's background showing as grid lines. As the number of columns
        // is odd, the parity of i makes a checkerboard.
        Fill(image, cx + 2, cy + 2, kCell - 4, kCell - 4, Vec3(i % 2 ? 250 : 244));
        DrawMesh(image, cx, cy, kCell, models[i].mesh, {}, models[i].previewTint,
                 models[i].mesh.Bounds());
    }
    for (size_t s = 0; s < strips.size(); ++s) {
        const engine::MeshData& mesh = strips[s].model->mesh;
        engine::MeshBounds frame = mesh.Bounds();
        // Leaves room for poses that reach past the rest box; what still leaves the cell is cut
        // off by DrawMesh. One frame serves the whole strip, so the scale does not jump between
        // poses.
        frame.min -= frame.Size() * 0.08f, frame.max += frame.Size() * 0.08f;
        for (int f = 0; f < kFrames; ++f) {
            const int cx = f * stripCell, cy = gridRows * kCell + static_cast<int>(s) * stripCell;
            Fill(image, cx + 1, cy + 1, stripCell - 2, stripCell - 2, Vec3(s % 2 ? 226 : 218));
            // Stops one step short of the full duration, where a looping clip would repeat frame
            // 0: a clip of 0.8 s is sampled at 0, 0.1 and so on up to 0.7.
            const float t = strips[s].clip->duration * static_cast<float>(f) / kFrames;
            const std::vector<Mat4> world = engine::JointWorldMatrices(
                mesh.skeleton, engine::SampleClip(*strips[s].clip, mesh.skeleton, t));
            DrawMesh(image, cx, cy, stripCell, mesh, engine::SkinMatrices(mesh.skeleton, world),
                     strips[s].model->previewTint, frame);
        }
    }
    return image;
}

bool WritePng(const Image& image, const std::filesystem::path& file) {
    // A bare file name has no parent to create. Failing to create the directories throws, while a
    // failed write returns false.
    if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path());
    return stbi_write_png(file.string().c_str(), image.width, image.height, 3, image.rgb.data(),
                          image.width * 3) != 0;
}

}  // namespace modelbuild
