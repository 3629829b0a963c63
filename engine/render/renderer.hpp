#pragma once
// Draws the engine's scenes with OpenGL ES 3.0 (GLSL ES 3.00, so WebGL 2 runs the same
// shaders) into the current surface's default framebuffer.
//
// A frame, in order:
//   1. gather: every active and enabled MeshRenderer of the active and the surviving scene
//      (the RenderRegistry's list, so no walk over the scenes' objects), placed by its
//      object's world transform, with its drawn material (the instance once it has one,
//      otherwise the shared one);
//   2. the shadow pass: the first active directional Light renders the opaque items into a
//      depth map fitted to the view up to RenderSettings::shadowDistance; an item the camera
//      does not see is left out when its shadow cannot land on anything it sees (its box swept
//      along the light, down to each seen item's bottom, misses the view);
//   3. the main pass: cleared to the camera's background colour, opaque items grouped into
//      instanced draws (same mesh, shared material and texture), nearest first (exact copies
//      of an unposed item at one spot drawn once, see BuildBatches), then transparent items
//      (drawn colour alpha, times the renderer's own alpha, below 1) back to front with
//      blending; each fragment is lit by the
//      light and the ambient colour, gains "_EmissionColor" and is fogged
//      (exponential squared, RenderSettings' colour and density) when fog is on.
//   4. the interface: every active canvas over the world (see ui_pass.hpp).
// The camera is the active Camera with the highest depth (of equals, the first in the
// registry's list). Items outside its frustum are left out. A GL error after a pass is logged
// as an error and fails the frame.
//
// Meshes come from the MeshLibrary. A "Base" slot is drawn in its vertex colours times the
// material's colour and gains its emission; a "Paint" slot keeps its vertex colours (and
// takes only the material's alpha). A mesh with joints on an object with an active Animator,
// or under one (the nearest above it), is posed by that animator's playback (ClipPlayer),
// each mesh by its own clip of the playing state's name: every posed instance of the frame gets
// a row of skin matrices in one float texture that the vertex shader reads, so posed
// instances of one mesh and material still share one instanced draw, each in its own pose
// (30 running followers are one draw, not 30). A mesh with more than kMaxPoseJoints joints,
// or with no animator, is drawn at its rest pose. A posed mesh is culled by its rest bounds
// grown by a quarter of their size, room for limbs swinging out.
//
// A mesh with a "Glow" slot is drawn additively and unlit, one with vertex colours below full
// alpha blended (see MeshBlend), whatever its material's alpha.
//
// A mesh name no MeshLibrary mesh has is drawn as a flat-shaded unit box,
// sized by the object's BoxCollider when it has one (so the box shows what the game
// collides with) and by its transform otherwise; each such name is logged once.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/animation/clip_player.hpp"
#include "engine/gpu/gl.hpp"
#include "engine/gpu/gpu_surface.hpp"
#include "engine/gpu/scaled_target.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/render_view.hpp"
#include "engine/render/ui_pass.hpp"

namespace engine {

class Engine;
class Light;
class Material;
class MeshRenderer;
class SceneObject;
struct MeshData;
struct UiQuad;

// What the last frame cost; read by tests and benchmarks.
struct FrameStats {
    int drawCalls = 0;      // instanced draws of the main pass
    int instances = 0;      // renderers drawn in the main pass
    int64_t triangles = 0;  // drawn in the main pass
    int culled = 0;         // renderers left out as outside the camera's frustum
    int coincident = 0;     // left out as exact copies of a drawn one (see BuildBatches)
    int posed = 0;          // renderers drawn with an animator's pose (main and shadow pass)
    int shadowDrawCalls = 0;
    int shadowInstances = 0;
    int uiDrawCalls = 0;  // of the interface pass
    int uiQuads = 0;
    double cpuMilliseconds = 0;  // CPU time of DrawFrame: gathering and issuing the GL calls
};

struct RendererOptions {
    int shadowMapSize = 2048;  // texels a side; 0: no shadows are drawn
};

// How a mesh's pixels meet what is behind them, from its model: a mesh with a "Glow" slot
// is light added to the picture (additive, unlit, fading to nothing in fog, as effects'
// flashes and rays); one with any vertex colour less than opaque is blended by its alpha.
// Both are drawn after the opaque meshes, back to front, from both sides, and throw no
// shadow.
enum class MeshBlend : uint8_t { Opaque, Blended, Glow };

class Renderer {
  public:
    // Needs a current GL ES 3 context. Null, with `error` saying which shader failed and
    // why, when the shaders do not build.
    static std::unique_ptr<Renderer> Create(std::string& error, RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame of `engine`'s scenes into the default framebuffer, `target` pixels in
    // size. False when a GL error came up (it is logged, naming the pass).
    bool DrawFrame(Engine& engine, SurfaceSize target);
    const FrameStats& Stats() const { return stats_; }
    // The interface's quads of the last frame, as the interface pass drew them.
    const std::vector<UiQuad>& InterfaceQuads() const;

    // The world's pixels per target pixel, 1 at most: below 1 the world is drawn into an
    // offscreen target of that scale and stretched over the target, and the interface is
    // drawn over it at the target's full size (see ScaledTarget). Read at the next frame.
    void SetWorldScale(float scale);
    float WorldScale() const { return worldScale_; }
    // The shadow map's texels a side from the next frame on (RendererOptions::shadowMapSize;
    // 0 draws no shadows).
    void SetShadowMapSize(int size);

    // A texture that materials name in Material::texture. A name no texture has draws white
    // (logged once per name).
    void SetTexture(const std::string& name, const PixelImage& image);

    // The interface's sprite and glyph atlases, once, from the folder the build puts them in
    // (<content>/ui with "sprites" and the font's name). Until then, or when one is missing
    // (a warning naming the file), the interface draws without it. False when one is missing.
    bool LoadUiAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                       const std::string& glyphAtlas);
    // The same with atlases read before (ReadUiAtlases, which needs no GL context).
    bool UseUiAtlases(UiAtlasFiles files);

  private:
    struct GpuMesh {
        GLuint vertexArray = 0;
        GLuint vertexBuffer = 0;
        GLuint indexBuffer = 0;
        GLsizei indexCount = 0;
        Vec3 boundsMin{-0.5f}, boundsMax{0.5f};
        bool fallbackBox = false;
        // The library's mesh, for its skeleton and clips; null for the box.
        const MeshData* source = nullptr;
        bool posable = false;  // has joints, at most kMaxPoseJoints
        MeshBlend blend = MeshBlend::Opaque;
    };
    struct Programs;

    Renderer() = default;
    bool Init(std::string& error, RendererOptions options);

    void Gather(Engine& engine, const CameraView& camera);
    void AddItem(const MeshRenderer& renderer, const CameraView& camera, const Frustum& frustum);
    uint32_t MeshSlot(const std::string& name);
    uint32_t TextureSlot(const Material& material);
    // The instance's row of skin matrices for the animator's playback, or -1.
    float PoseRow(const SceneObject& object, const std::string& meshName, const GpuMesh& mesh);
    void UploadPoses();
    uint32_t Upload(const MeshData& mesh, const std::string& name, bool fallbackBox);

    // The casters inside the shadow's volume whose shadow can land on a receiver in view
    // (what the camera sees of the frame's items), into shadowBatches_ over shadowInstances_.
    void CullCasters(const ShadowView& shadow, const CameraView& camera, Vec3 lightForward);
    bool ShadowPass(const ShadowView& shadow);
    // (Re)sizes the bound shadow texture, `size` texels a side.
    void AllocateShadowMap(int size);
    // Into the world's framebuffer (the offscreen target when the world is scaled), `world`
    // pixels in size.
    bool MainPass(const Camera* camera, const Light* light, const CameraView& view,
                  const ShadowView* shadow, Engine& engine, SurfaceSize world);
    // Binds the framebuffer the world is drawn into for a `target` of that size; returns the
    // world's size in it.
    SurfaceSize BindWorldTarget(SurfaceSize target);
    void DrawBatches(const std::vector<Batch>& batches, bool mainPass);
    // The main pass's blending, culling and shading for a batch of meshes of `blend`, when it
    // is not `bound` already (which it then becomes).
    void SetBlend(MeshBlend blend, MeshBlend& bound);
    void UploadInstances(const std::vector<InstanceData>& instances);
    bool CheckPass(std::string_view pass);

    RendererOptions options_;
    float worldScale_ = 1;
    ScaledTarget worldTarget_;
    std::unique_ptr<Programs> programs_;
    std::unique_ptr<UiPass> ui_;
    GLuint instanceBuffer_ = 0;
    size_t instanceCapacity_ = 0;  // bytes
    GLuint shadowTexture_ = 0;
    GLuint shadowFramebuffer_ = 0;
    int shadowMapAllocated_ = 0;  // texels a side
    GLuint poseTexture_ = 0;
    int poseTextureRows_ = 0;
    int maxPoseRows_ = 0;
    std::vector<Vec4> poseTexels_;  // this frame's rows
    std::vector<Mat4> skin_;
    ClipPlayer clipPlayer_;
    bool reportedPoseRows_ = false;

    std::vector<GpuMesh> meshes_;  // slot 0: the unit box
    std::unordered_map<std::string, uint32_t> meshSlots_;
    uint64_t meshRevision_ = 0;
    std::vector<GLuint> textures_;  // slot 0: white
    std::unordered_map<std::string, uint32_t> textureSlots_;
    std::unordered_set<std::string> reportedTextures_;

    std::vector<DrawItem> items_;
    std::vector<DrawItem> casters_;
    std::vector<WorldBox> casterBoxes_;    // beside casters_
    std::vector<bool> casterSeen_;         // beside casters_: in the camera's view
    std::vector<WorldBox> receiverBoxes_;  // of items_
    std::vector<InstanceData> instances_;
    std::vector<Batch> batches_;
    std::vector<DrawItem> inVolume_;
    std::vector<InstanceData> shadowInstances_;
    std::vector<Batch> shadowBatches_;
    bool reportedNoCamera_ = false;
    FrameStats stats_;
};

}  // namespace engine
