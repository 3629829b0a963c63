#include "engine/render/renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_library.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_registry.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/render_shaders.hpp"
#include "engine/render/stream_buffer.hpp"
#include "engine/render/ui_pass.hpp"

namespace engine {

namespace {

// Attribute locations, as render_shaders.hpp declares them.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kNormalLocation = 1;
constexpr GLuint kUvLocation = 2;
constexpr GLuint kModelLocation = 3;  // four columns: 3 to 6
constexpr GLuint kColorLocation = 7;
constexpr GLuint kEmissionLocation = 8;
constexpr GLuint kUvTransformLocation = 9;
constexpr GLuint kVertexColorLocation = 10;
constexpr GLuint kTintLocation = 11;
constexpr GLuint kJointLocation = 12;
constexpr GLuint kPoseLocation = 13;
constexpr GLint kPoseTextureUnit = 2;
constexpr int kPoseTexelsPerRow = shaders::kMaxPoseJoints * 3;
// How far a posed mesh's culling box reaches past its rest bounds, per unit of their size.
constexpr float kPosedBoundsMargin = 0.25f;
constexpr float kOpaqueAlpha = 1.0f;
// How far behind the shadowed sphere (towards the light) casters still throw shadows.
constexpr float kMinCasterReach = 50.0f;
// The least downward slope of the light (the sine of its elevation) for which shadows are
// followed to where they land; a flatter light keeps every caster in the shadow volume.
constexpr float kMinLightDescent = 0.05f;
// How far back faces are pushed away from the light in the shadow map, in the depth format's
// smallest steps (2 cm each over the giant ant's 1,300 m deep shadow volume).
constexpr float kShadowDepthOffsetUnits = 4.0f;
// How far off a surface, along its normal, its shadow is looked up: in shadow texels.
constexpr float kShadowNormalOffsetTexels = 0.5f;
// The world drawn at fewer pixels than this per screen pixel would be a blur.
constexpr float kLeastWorldScale = 0.25f;
// Above this many receivers in view, unseen casters are not checked against each of them.
constexpr size_t kMaxReceiversPerCaster = 256;

const Vec4 kNoEmission{0, 0, 0, 0};
// The model slot whose triangles add light (see MeshBlend).
constexpr std::string_view kGlowSlot = "Glow";

// `rgba` bottom row first, as GL reads it.
GLuint MakeTexture(int width, int height, const void* rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Mipmapped: a road texture seen far off and at a slant shrinks many texels into a pixel,
    // and sampled from the full image alone it would sparkle as the road scrolls.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
}

// The member of `list` with the highest `rank`; ties go to the first in the list (the order
// of enabling, until someone leaves). Destroyed components stay in the
// lists until the end of their frame and are passed over.
template <class T, class Rank>
T* Pick(const EnabledList<T>& list, Rank rank) {
    T* best = nullptr;
    for (T* candidate : list.Items()) {
        if (candidate->IsDestroyed()) continue;
        if (!best || rank(*candidate) > rank(*best)) best = candidate;
    }
    return best;
}

}  // namespace

struct Renderer::Programs {
    GLuint lit = 0;
    GLuint shadow = 0;
    // Uniform locations of the lit program.
    GLint viewProjection = -1, lightViewProjection = -1, texture = -1, shadowMap = -1, toLight = -1,
          lightColor = -1, ambient = -1, cameraPosition = -1, shadowDistance = -1, fogColor = -1,
          fogDensity = -1, poses = -1, glow = -1, shadowNormalOffset = -1;
    GLint shadowLightViewProjection = -1, shadowPoses = -1;
};

std::unique_ptr<Renderer> Renderer::Create(std::string& error, RendererOptions options) {
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->Init(error, options)) return nullptr;
    return renderer;
}

bool Renderer::Init(std::string& error, RendererOptions options) {
    options_ = options;
    programs_ = std::make_unique<Programs>();
    Programs& p = *programs_;
    p.lit = gl::BuildProgram("lit", std::string(shaders::kVertexInputs) + shaders::kLitVertex,
                             shaders::kLitFragment, error);
    if (!p.lit) return false;
    p.shadow =
        gl::BuildProgram("shadow", std::string(shaders::kVertexInputs) + shaders::kShadowVertex,
                         shaders::kShadowFragment, error);
    if (!p.shadow) return false;
    p.viewProjection = glGetUniformLocation(p.lit, "uViewProjection");
    p.lightViewProjection = glGetUniformLocation(p.lit, "uLightViewProjection");
    p.texture = glGetUniformLocation(p.lit, "uTexture");
    p.shadowMap = glGetUniformLocation(p.lit, "uShadowMap");
    p.toLight = glGetUniformLocation(p.lit, "uToLight");
    p.lightColor = glGetUniformLocation(p.lit, "uLightColor");
    p.ambient = glGetUniformLocation(p.lit, "uAmbient");
    p.cameraPosition = glGetUniformLocation(p.lit, "uCameraPosition");
    p.shadowDistance = glGetUniformLocation(p.lit, "uShadowDistance");
    p.fogColor = glGetUniformLocation(p.lit, "uFogColor");
    p.fogDensity = glGetUniformLocation(p.lit, "uFogDensity");
    p.shadowLightViewProjection = glGetUniformLocation(p.shadow, "uLightViewProjection");
    p.poses = glGetUniformLocation(p.lit, "uPoses");
    p.glow = glGetUniformLocation(p.lit, "uGlow");
    p.shadowNormalOffset = glGetUniformLocation(p.lit, "uShadowNormalOffset");
    p.shadowPoses = glGetUniformLocation(p.shadow, "uPoses");
    glUseProgram(p.lit);
    glUniform1i(p.poses, kPoseTextureUnit);
    glUseProgram(p.shadow);
    glUniform1i(p.shadowPoses, kPoseTextureUnit);
    glUseProgram(0);

    // Float textures are not filterable: the pose texture is read with texelFetch only.
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    maxPoseRows_ = maxTextureSize;
    glGenTextures(1, &poseTexture_);
    glBindTexture(GL_TEXTURE_2D, poseTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UploadPoses();

    ui_ = UiPass::Create(error);
    if (!ui_) return false;
    glGenBuffers(1, &instanceBuffer_);
    const uint8_t white[4] = {255, 255, 255, 255};
    textures_.push_back(MakeTexture(1, 1, white));
    Upload(UnitBoxMesh(), "the unit box", true);

    // The shadow map: depth only, compared in the sampler (2x2 filtered by the hardware). It
    // starts at one texel, enough to check the framebuffer, and takes its full size at the
    // first shadow pass: a frame without shadows (the splash) neither waits for nor holds it.
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    AllocateShadowMap(1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map framebuffer is incomplete (status " + std::to_string(status) + ")";
        return false;
    }
    return gl::NoErrorsAfter("the renderer's set-up", error);
}

Renderer::~Renderer() {
    for (GpuMesh& mesh : meshes_) {
        glDeleteVertexArrays(1, &mesh.vertexArray);
        glDeleteBuffers(1, &mesh.vertexBuffer);
        glDeleteBuffers(1, &mesh.indexBuffer);
    }
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteTextures(1, &shadowTexture_);
    glDeleteTextures(1, &poseTexture_);
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteBuffers(1, &instanceBuffer_);
    if (programs_) {
        glDeleteProgram(programs_->lit);
        glDeleteProgram(programs_->shadow);
    }
}

namespace {

// One vertex as the GPU reads it: the mesh's attributes plus, per vertex, whether its slot
// takes the material's colour and the joint it follows.
struct GpuVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    float tint;   // 1: vertex colour x material colour ("Base"); 0: vertex colour ("Paint")
    float joint;  // index into the pose's joint matrices; 0 for a mesh without joints
    Rgba8 color;
};

// The vertices and triangles to upload. A vertex that triangles of a tinted and an untinted
// slot share is copied, so that every vertex has one tint and a mesh stays one draw.
struct GpuGeometry {
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;
};

GpuGeometry BuildGeometry(const MeshData& mesh, const std::string& name) {
    GpuGeometry g;
    g.vertices.reserve(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        GpuVertex v;
        v.position = mesh.positions[i];
        v.normal = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
        v.uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0);
        v.tint = -1;  // not yet used by a slot
        v.joint = i < mesh.vertexJoints.size() ? static_cast<float>(mesh.vertexJoints[i]) : 0.0f;
        v.color = i < mesh.colors.size() ? mesh.colors[i] : Rgba8{255, 255, 255, 255};
        g.vertices.push_back(v);
    }
    std::vector<int64_t> copyOf(mesh.positions.size(), -1);
    for (const MeshSlot& slot : mesh.slots) {
        const bool tinted = slot.material != "Paint";
        if (tinted && slot.material != "Base" && slot.material != kGlowSlot) {
            Log::Warning("Renderer: slot \"" + slot.material + "\" of mesh \"" + name +
                         "\" is neither \"Base\", \"Paint\" nor \"Glow\"; tinted like \"Base\"");
        }
        const float tint = tinted ? 1.0f : 0.0f;
        const uint32_t end = std::min<uint32_t>(slot.firstIndex + slot.indexCount,
                                                static_cast<uint32_t>(mesh.indices.size()));
        for (uint32_t k = slot.firstIndex; k < end; ++k) {
            uint32_t index = mesh.indices[k];
            if (g.vertices[index].tint < 0) {
                g.vertices[index].tint = tint;
            } else if (g.vertices[index].tint != tint) {
                if (copyOf[index] < 0) {
                    copyOf[index] = static_cast<int64_t>(g.vertices.size());
                    GpuVertex copy = g.vertices[index];
                    copy.tint = tint;
                    g.vertices.push_back(copy);
                }
                index = static_cast<uint32_t>(copyOf[index]);
            }
            g.indices.push_back(index);
        }
    }
    for (GpuVertex& v : g.vertices) v.tint = std::max(v.tint, 0.0f);
    return g;
}

MeshBlend BlendOf(const MeshData& mesh) {
    for (const MeshSlot& slot : mesh.slots) {
        if (slot.material == kGlowSlot) return MeshBlend::Glow;
    }
    for (const Rgba8& color : mesh.colors) {
        if (color.a < 255) return MeshBlend::Blended;
    }
    return MeshBlend::Opaque;
}

void VertexAttribute(GLuint location, GLint size, GLenum type, GLboolean normalized,
                     size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized, static_cast<GLsizei>(sizeof(GpuVertex)),
                          reinterpret_cast<void*>(offset));
}

}  // namespace

uint32_t Renderer::Upload(const MeshData& mesh, const std::string& name, bool fallbackBox) {
    const GpuGeometry geometry = BuildGeometry(mesh, name);
    GpuMesh gpu;
    gpu.fallbackBox = fallbackBox;
    const MeshBounds bounds = mesh.Bounds();
    gpu.boundsMin = bounds.min;
    gpu.boundsMax = bounds.max;
    gpu.source = fallbackBox ? nullptr : &mesh;
    gpu.posable = !mesh.skeleton.empty() && mesh.skeleton.size() <= shaders::kMaxPoseJoints;
    gpu.blend = fallbackBox ? MeshBlend::Opaque : BlendOf(mesh);
    if (mesh.skeleton.size() > shaders::kMaxPoseJoints) {
        Log::Warning("Renderer: mesh \"" + name + "\" has " + std::to_string(mesh.skeleton.size()) +
                     " joints, over the " + std::to_string(shaders::kMaxPoseJoints) +
                     " a pose holds; drawn unposed");
    }
    if (gpu.posable) {
        const Vec3 margin = bounds.Size() * kPosedBoundsMargin;
        gpu.boundsMin -= margin;
        gpu.boundsMax += margin;
    }
    gpu.indexCount = static_cast<GLsizei>(geometry.indices.size());
    glGenVertexArrays(1, &gpu.vertexArray);
    glBindVertexArray(gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry.vertices.size() * sizeof(GpuVertex)),
                 geometry.vertices.data(), GL_STATIC_DRAW);
    VertexAttribute(kPositionLocation, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, position));
    VertexAttribute(kNormalLocation, 3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, normal));
    VertexAttribute(kUvLocation, 2, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, uv));
    VertexAttribute(kVertexColorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, color));
    VertexAttribute(kTintLocation, 1, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, tint));
    VertexAttribute(kJointLocation, 1, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, joint));
    glGenBuffers(1, &gpu.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(geometry.indices.size() * sizeof(uint32_t)),
                 geometry.indices.data(), GL_STATIC_DRAW);
    // The instance attributes step once per instance; their buffer offsets are set per batch.
    for (GLuint location = kModelLocation; location <= kUvTransformLocation; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
    glEnableVertexAttribArray(kPoseLocation);
    glVertexAttribDivisor(kPoseLocation, 1);
    glBindVertexArray(0);
    meshes_.push_back(gpu);
    return static_cast<uint32_t>(meshes_.size() - 1);
}

uint32_t Renderer::MeshSlot(const std::string& name) {
    auto it = meshSlots_.find(name);
    if (it != meshSlots_.end()) return it->second;
    uint32_t slot = 0;
    const MeshLibrary* library = Engine::Current().FindService<MeshLibrary>();
    if (const MeshData* mesh = library ? library->Find(name) : nullptr) {
        slot = Upload(*mesh, name, false);
    } else {
        Log::Info("Renderer: mesh \"" + name + "\" has no model yet; drawn as a unit box");
    }
    meshSlots_.emplace(name, slot);
    return slot;
}

uint32_t Renderer::TextureSlot(const Material& material) {
    if (material.texture.empty()) return 0;
    auto it = textureSlots_.find(material.texture);
    if (it != textureSlots_.end()) return it->second;
    if (reportedTextures_.insert(material.texture).second) {
        Log::Warning("Renderer: texture \"" + material.texture + "\" of material \"" +
                     material.name + "\" is not loaded; drawn white");
    }
    return 0;
}

void Renderer::SetTexture(const std::string& name, const PixelImage& image) {
    if (image.Empty()) {
        Log::Error("Renderer: texture \"" + name + "\" is empty; not loaded");
        return;
    }
    // uv (0, 0) is the image's bottom-left corner.
    PixelImage upright = image;
    upright.FlipRows();
    auto it = textureSlots_.find(name);
    if (it != textureSlots_.end()) {
        glDeleteTextures(1, &textures_[it->second]);
        textures_[it->second] = MakeTexture(upright.width, upright.height, upright.rgba.data());
        return;
    }
    textures_.push_back(MakeTexture(upright.width, upright.height, upright.rgba.data()));
    textureSlots_.emplace(name, static_cast<uint32_t>(textures_.size() - 1));
    reportedTextures_.erase(name);
}

void Renderer::SetWorldScale(float scale) {
    worldScale_ = std::clamp(std::isfinite(scale) ? scale : 1.0f, kLeastWorldScale, 1.0f);
}

void Renderer::SetShadowMapSize(int size) {
    options_.shadowMapSize = std::max(0, size);
}

const std::vector<UiQuad>& Renderer::InterfaceQuads() const {
    return ui_->Quads();
}

bool Renderer::LoadUiAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                             const std::string& glyphAtlas) {
    return ui_->LoadAtlases(directory, spriteAtlas, glyphAtlas);
}

bool Renderer::UseUiAtlases(UiAtlasFiles files) {
    return ui_->UseAtlases(std::move(files));
}

void Renderer::AddItem(const MeshRenderer& renderer, const CameraView& camera,
                       const Frustum& frustum) {
    const SceneObject& object = renderer.Object();
    const uint32_t meshSlot = MeshSlot(renderer.mesh);
    const GpuMesh& mesh = meshes_[meshSlot];
    Mat4 model = object.LocalToWorld();
    if (mesh.fallbackBox) {
        // The stand-in box shows the collider's box where there is one.
        if (const auto* box = object.GetComponent<BoxCollider>()) {
            model = model * glm::translate(Mat4(1), box->center) * glm::scale(Mat4(1), box->size);
        }
    }
    Vec3 center, halfExtent;
    TransformBounds(model, mesh.boundsMin, mesh.boundsMax, center, halfExtent);
    const bool inView = frustum.IntersectsBox(center, halfExtent);

    const Material& drawn = renderer.DrawnMaterial();
    DrawItem item;
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    item.key =
        MakeBatchKey(meshSlot, renderer.SharedMaterial().Id().index, TextureSlot(drawn), mirrored);
    const float alpha = drawn.color.a * renderer.alpha;
    item.transparent = alpha < kOpaqueAlpha || mesh.blend != MeshBlend::Opaque;
    item.viewDepth = glm::dot(center - camera.position, camera.forward);
    item.instance.model = model;
    item.instance.color = Vec4(Vec3(drawn.color), alpha);
    auto emission = drawn.colors.find("_EmissionColor");
    item.instance.emission = emission == drawn.colors.end() ? kNoEmission : emission->second;
    item.instance.uvTransform = Vec4(drawn.mainTextureScale, drawn.mainTextureOffset);
    // Posing samples the clips: only for what can be seen or throw a shadow.
    if (mesh.posable && (inView || !item.transparent)) {
        item.instance.pose = PoseRow(object, renderer.mesh, mesh);
    }
    // Every opaque renderer may throw a shadow into the view, seen or not; CullCasters keeps
    // those whose shadow can land on something seen.
    if (!item.transparent) {
        casters_.push_back(item);
        casterBoxes_.push_back({center, halfExtent});
        casterSeen_.push_back(inView);
    }
    if (inView) {
        items_.push_back(item);
        receiverBoxes_.push_back({center, halfExtent});
    } else {
        ++stats_.culled;
    }
}

float Renderer::PoseRow(const SceneObject& object, const std::string& meshName,
                        const GpuMesh& mesh) {
    // An animator poses the meshes of its own object and of the objects under it, so a man's
    // body and the tool in his hand follow the one state machine on his root.
    const Animator* animator = object.GetComponentInParent<Animator>();
    if (!animator || !animator->IsActiveAndEnabled()) return -1;
    const int row = static_cast<int>(poseTexels_.size() / kPoseTexelsPerRow);
    if (row >= maxPoseRows_) {
        if (!reportedPoseRows_) {
            Log::Warning("Renderer: more than " + std::to_string(maxPoseRows_) +
                         " posed renderers in a frame; the rest are drawn unposed");
        }
        reportedPoseRows_ = true;
        return -1;
    }
    const MeshData& source = *mesh.source;
    clipPlayer_.SkinMatrices(animator->Playback(), source.skeleton, source.clips, meshName, skin_);
    poseTexels_.resize(poseTexels_.size() + kPoseTexelsPerRow, Vec4(0));
    Vec4* texel = poseTexels_.data() + static_cast<size_t>(row) * kPoseTexelsPerRow;
    for (const Mat4& m : skin_) {
        // The matrix's first three rows: an affine transform needs no fourth.
        for (int r = 0; r < 3; ++r) *texel++ = Vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
    }
    ++stats_.posed;
    return static_cast<float>(row);
}

void Renderer::UploadPoses() {
    const int rows = std::max(1, static_cast<int>(poseTexels_.size() / kPoseTexelsPerRow));
    glActiveTexture(GL_TEXTURE0 + kPoseTextureUnit);
    glBindTexture(GL_TEXTURE_2D, poseTexture_);
    if (rows > poseTextureRows_) {
        // Grown to the next power of two, so a brood that hatches one by one reallocates a
        // handful of times, not once a frame.
        int capacity = 1;
        while (capacity < rows) capacity *= 2;
        poseTextureRows_ = std::min(capacity, maxPoseRows_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPoseTexelsPerRow, poseTextureRows_, 0, GL_RGBA,
                     GL_FLOAT, nullptr);
    }
    if (!poseTexels_.empty()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPoseTexelsPerRow, rows, GL_RGBA, GL_FLOAT,
                        poseTexels_.data());
    }
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Gather(Engine& engine, const CameraView& camera) {
    items_.clear();
    casters_.clear();
    casterBoxes_.clear();
    casterSeen_.clear();
    receiverBoxes_.clear();
    poseTexels_.clear();
    const Frustum frustum(camera.viewProjection);
    for (MeshRenderer* renderer : engine.GetService<RenderRegistry>().renderers.Items()) {
        if (renderer->IsDestroyed() || renderer->mesh.empty()) continue;
        AddItem(*renderer, camera, frustum);
    }
    UploadPoses();
}

void Renderer::UploadInstances(const std::vector<InstanceData>& instances) {
    StreamToBuffer(instanceBuffer_, instanceCapacity_, instances.data(),
                   instances.size() * sizeof(InstanceData));
}

void Renderer::DrawBatches(const std::vector<Batch>& batches, bool mainPass) {
    const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    GLuint boundTexture = ~0u;
    GLenum boundFrontFace = GL_NONE;
    // Both passes start with depth writes on and blending off.
    bool blending = false;
    MeshBlend boundBlend = MeshBlend::Opaque;
    for (const Batch& batch : batches) {
        const GpuMesh& mesh = meshes_[BatchMesh(batch.key)];
        glBindVertexArray(mesh.vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        const size_t base = batch.first * sizeof(InstanceData);
        for (GLuint column = 0; column < 4; ++column) {
            glVertexAttribPointer(kModelLocation + column, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) +
                                                          column * sizeof(Vec4)));
        }
        glVertexAttribPointer(kColorLocation, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        glVertexAttribPointer(kEmissionLocation, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, emission)));
        glVertexAttribPointer(kUvTransformLocation, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, uvTransform)));
        glVertexAttribPointer(kPoseLocation, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, pose)));
        // The world is left-handed, so outward faces run clockwise on screen; a mirroring
        // placement turns them round.
        const GLenum frontFace = BatchMirrored(batch.key) ? GL_CCW : GL_CW;
        if (frontFace != boundFrontFace) glFrontFace(boundFrontFace = frontFace);
        if (mainPass) {
            const GLuint texture = textures_[BatchTexture(batch.key)];
            if (texture != boundTexture) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture);
                boundTexture = texture;
            }
            // Opaque batches come first, then the transparent ones: one switch a frame.
            if (batch.transparent != blending) {
                blending = batch.transparent;
                glDepthMask(blending ? GL_FALSE : GL_TRUE);
                if (blending) {
                    glEnable(GL_BLEND);
                } else {
                    glDisable(GL_BLEND);
                }
            }
            SetBlend(mesh.blend, boundBlend);
        }
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(batch.count));
        if (mainPass) {
            ++stats_.drawCalls;
            stats_.instances += static_cast<int>(batch.count);
            stats_.triangles += static_cast<int64_t>(mesh.indexCount / 3) * batch.count;
        } else {
            ++stats_.shadowDrawCalls;
            stats_.shadowInstances += static_cast<int>(batch.count);
        }
    }
    glBindVertexArray(0);
}

void Renderer::SetBlend(MeshBlend blend, MeshBlend& bound) {
    if (blend == bound) return;
    // Effects' sheets and rays are seen from both sides; glow adds its light, unlit.
    if (blend == MeshBlend::Opaque) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glBlendFunc(GL_SRC_ALPHA, blend == MeshBlend::Glow ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(programs_->glow, blend == MeshBlend::Glow ? 1.0f : 0.0f);
    bound = blend;
}

void Renderer::CullCasters(const ShadowView& shadow, const CameraView& camera, Vec3 lightForward) {
    const Frustum volume(shadow.viewProjection);
    const Frustum view(camera.viewProjection);
    const Vec3 light = glm::normalize(lightForward);
    // A light from the horizon or below sweeps without end; so does a crowd of receivers
    // checked one by one against every unseen caster: keep those casters whole.
    const bool sweepCasters =
        light.y < -kMinLightDescent && receiverBoxes_.size() <= kMaxReceiversPerCaster;
    inVolume_.clear();
    for (size_t i = 0; i < casters_.size(); ++i) {
        const WorldBox& box = casterBoxes_[i];
        if (!volume.IntersectsBox(box.center, box.halfExtent)) continue;
        bool throwsIntoView = casterSeen_[i] || !sweepCasters;
        for (size_t r = 0; !throwsIntoView && r < receiverBoxes_.size(); ++r) {
            throwsIntoView = ShadowMayLandInView(box, receiverBoxes_[r], light, view);
        }
        if (throwsIntoView) inVolume_.push_back(casters_[i]);
    }
    BuildBatches(inVolume_, shadowInstances_, shadowBatches_);
}

void Renderer::AllocateShadowMap(int size) {
    // 16 bits of depth: half the memory of 24 (a 2048-texel map stores 8 MB, not 16), and over
    // the deepest shadow volume the game fits (about 1,300 m at the giant ant's shadow
    // distance) still steps of 2 cm, well within the polygon offset that keeps lit faces
    // from shadowing themselves.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    shadowMapAllocated_ = size;
}

bool Renderer::ShadowPass(const ShadowView& shadow) {
    if (shadowMapAllocated_ != options_.shadowMapSize) {
        // On the unit the main pass samples it from.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        AllocateShadowMap(options_.shadowMapSize);
        glActiveTexture(GL_TEXTURE0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, options_.shadowMapSize, options_.shadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Back faces only, pushed a little further: the lit faces never shadow themselves. The
    // push is a constant depth, with no part that grows with the face's slope to the light:
    // back faces are steep to it just where a caster stands on the ground, and a slope's push
    // there (as large as a WebGL 2 software driver makes it) lifts the shadow off its caster's
    // foot, leaving it apart from the caster as a loose dark blotch on the road.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, kShadowDepthOffsetUnits);
    glUseProgram(programs_->shadow);
    glUniformMatrix4fv(programs_->shadowLightViewProjection, 1, GL_FALSE,
                       glm::value_ptr(shadow.viewProjection));
    DrawBatches(shadowBatches_, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return CheckPass("the shadow pass");
}

SurfaceSize Renderer::BindWorldTarget(SurfaceSize target) {
    const SurfaceSize world = ScaledSize(target, worldScale_);
    if (world == target) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        worldTarget_.Bind(world);
    }
    return world;
}

bool Renderer::MainPass(const Camera* camera, const Light* light, const CameraView& view,
                        const ShadowView* shadow, Engine& engine, SurfaceSize world) {
    glViewport(0, 0, world.width, world.height);
    const Vec4 background = camera ? camera->backgroundColor : Vec4(0, 0, 0, 1);
    glClearColor(background.r, background.g, background.b, background.a);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera) return CheckPass("the clear");

    const RenderSettings defaults;
    const RenderSettings* settings = engine.FindService<RenderSettings>();
    if (!settings) settings = &defaults;
    const Programs& p = *programs_;
    glUseProgram(p.lit);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    const Mat4 lightViewProjection = shadow ? shadow->viewProjection : Mat4(1);
    glUniformMatrix4fv(p.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
    glUniform1i(p.texture, 0);
    glUniform1i(p.shadowMap, 1);
    const Vec3 toLight = light ? -glm::normalize(light->Object().Forward()) : Vec3(0, 1, 0);
    const Vec3 lightColor = light ? Vec3(light->color) * light->intensity : Vec3(0);
    glUniform3fv(p.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(p.ambient, 1, glm::value_ptr(Vec3(settings->ambientColor)));
    glUniform3fv(p.cameraPosition, 1, glm::value_ptr(view.position));
    glUniform1f(p.shadowDistance, shadow ? settings->shadowDistance : 0.0f);
    glUniform1f(p.shadowNormalOffset, shadow ? shadow->texelSize * kShadowNormalOffsetTexels : 0);
    glUniform3fv(p.fogColor, 1, glm::value_ptr(Vec3(settings->fogColor)));
    glUniform1f(p.fogDensity, settings->fog ? settings->fogDensity : 0.0f);
    glUniform1f(p.glow, 0.0f);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);  // as DrawBatches expects; the depth mask is on since the clear
    DrawBatches(batches_, true);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    return CheckPass("the main pass");
}

bool Renderer::CheckPass(std::string_view pass) {
    std::string error;
    if (gl::NoErrorsAfter(pass, error)) return true;
    Log::Error("Renderer: " + error);
    return false;
}

bool Renderer::DrawFrame(Engine& engine, SurfaceSize target) {
    const auto started = std::chrono::steady_clock::now();
    stats_ = {};
    const MeshLibrary* library = engine.FindService<MeshLibrary>();
    if (library && library->Revision() != meshRevision_) {
        // A mesh was registered or replaced: names resolve afresh (old uploads stay until
        // the renderer goes; registering is a loading-time act).
        meshSlots_.clear();
        meshRevision_ = library->Revision();
    }
    const RenderRegistry& registry = engine.GetService<RenderRegistry>();
    const Camera* camera = Pick(registry.cameras, [](const Camera& c) { return c.depth; });
    bool ok = true;
    if (!camera) {
        if (!reportedNoCamera_) Log::Warning("Renderer: no active camera; the frame is black");
        reportedNoCamera_ = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ok = MainPass(nullptr, nullptr, {}, nullptr, engine, target);
    } else {
        reportedNoCamera_ = false;
        const CameraView view = MakeCameraView(*camera, target.width, target.height);
        Gather(engine, view);
        // Point lights are not drawn yet: the first active directional light is the sun.
        const Light* light = Pick(registry.lights, [](const Light& l) {
            return l.type == LightType::Directional ? 1 : 0;
        });
        if (light && light->type != LightType::Directional) light = nullptr;
        const RenderSettings* settings = engine.FindService<RenderSettings>();
        const float shadowDistance =
            settings ? settings->shadowDistance : RenderSettings{}.shadowDistance;
        ShadowView shadow;
        const bool shadows =
            light && shadowDistance > 0 && !casters_.empty() && options_.shadowMapSize > 0;
        if (shadows) {
            shadow =
                FitShadowView(view, light->Object().Forward(), shadowDistance,
                              std::max(kMinCasterReach, shadowDistance), options_.shadowMapSize);
            CullCasters(shadow, view, light->Object().Forward());
        }
        // Both passes' instances go up in one upload before either draws: refilling the
        // buffer between the passes would wait for the shadow pass to finish.
        stats_.coincident = static_cast<int>(BuildBatches(items_, instances_, batches_));
        if (shadows) {
            OffsetBatches(shadowBatches_, static_cast<uint32_t>(instances_.size()));
            instances_.insert(instances_.end(), shadowInstances_.begin(), shadowInstances_.end());
        }
        UploadInstances(instances_);
        if (shadows) ok = ShadowPass(shadow);
        const SurfaceSize world = BindWorldTarget(target);
        ok = MainPass(camera, light, view, shadows ? &shadow : nullptr, engine, world) && ok;
        if (world != target) worldTarget_.CopyToScreen(target);
    }
    ok = ui_->Draw(engine, target) && ok;
    stats_.uiDrawCalls = ui_->Stats().drawCalls;
    stats_.uiQuads = ui_->Stats().quads;
    stats_.cpuMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    return ok;
}

}  // namespace engine
