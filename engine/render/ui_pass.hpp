#pragma once
// Draws the user interface over the finished world: the quads of every canvas (see
// engine/ui/ui_draw_list.hpp, which says what is drawn and in what order) go into one vertex
// buffer and are drawn in that order with blending and no depth test. Both atlases stay bound
// (one texture each: sprites on unit 0, glyphs on unit 1) and each vertex names the one it
// samples, so the whole interface is a single draw call however sprites and texts interleave.
//
// The atlases are loaded once, from the files tools/uibuild builds. A missing or damaged one
// is a warning naming the file; the interface is then drawn without it: images as their plain
// colour, texts not at all (without glyph metrics there is nothing to lay out).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gpu/gl.hpp"
#include "engine/gpu/gpu_surface.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/ui_draw_list.hpp"

namespace engine {

class Engine;

// The atlases as read from their files, ready to upload: reading needs no GL, so an app may
// read them on a worker while its window opens. A null atlas could not be read; `problems`
// names the file and why, one line each.
struct UiAtlasFiles {
    std::unique_ptr<SpriteAtlas> sprites;  // colours premultiplied by alpha
    std::unique_ptr<GlyphAtlas> glyphs;
    std::vector<std::string> problems;
};

// Reads <directory>/<spriteAtlas>.png and .json, and <directory>/<glyphAtlas>.png and .glyphs.
UiAtlasFiles ReadUiAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                           const std::string& glyphAtlas);

struct UiPassStats {
    int drawCalls = 0;
    int quads = 0;
};

class UiPass {
  public:
    // Needs a current GL ES 3 context. Null, with `error` saying why, when the shaders do not
    // build.
    static std::unique_ptr<UiPass> Create(std::string& error);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Loads <directory>/<spriteAtlas>.png and .json, and <directory>/<glyphAtlas>.png and
    // .glyphs, replacing what was loaded before. False when either could not be loaded (one
    // warning each, naming the file); the other is used all the same.
    bool LoadAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                     const std::string& glyphAtlas);
    // Uploads atlases read before (ReadUiAtlases), as LoadAtlases does.
    bool UseAtlases(UiAtlasFiles files);
    bool HasSpriteAtlas() const { return sprites_ != nullptr; }
    bool HasGlyphAtlas() const { return glyphs_ != nullptr; }

    // Draws every canvas of `engine`'s scenes into the bound framebuffer, `target` pixels in
    // size, the pressed button (UiEvents::ButtonHeldDown) drawn pressed. False on a GL error
    // (logged).
    bool Draw(Engine& engine, SurfaceSize target);
    // Draws `quads` (already built) the same way; for measuring the pass on its own.
    bool DrawQuads(const std::vector<UiQuad>& quads, SurfaceSize target);
    // The quads of the last Draw.
    const std::vector<UiQuad>& Quads() const { return quads_; }
    const UiPassStats& Stats() const { return stats_; }

  private:
    // One corner of a quad; the attributes of ui_shaders.hpp.
    struct Vertex {
        Vec2 position;
        Vec2 texel;
        Vec4 cell;
        Vec4 color;
        Vec2 glyph;
        float kind;
    };

    UiPass() = default;
    bool Init(std::string& error);
    void Upload(const std::vector<UiQuad>& quads);
    // Lays this frame's pictures side by side in the picture texture (uploading it when the
    // set changed) and notes where each begins.
    void UploadPictures(const std::vector<UiQuad>& quads);
    float PictureOffset(uint64_t serial) const;

    GLuint program_ = 0;
    GLint screenLocation_ = -1, onEdgeLocation_ = -1, distanceScaleLocation_ = -1;
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    size_t vertexCapacity_ = 0;  // bytes
    GLuint white_ = 0;           // stands in for a missing atlas
    GLuint spriteTexture_ = 0;
    GLuint glyphTexture_ = 0;
    GLuint pictureTexture_ = 0;
    SurfaceSize pictureSize_;  // of its store
    // The serials in the picture texture, in order, and where each begins (pixels from the left).
    std::vector<uint64_t> pictureSerials_;
    std::vector<float> pictureOffsets_;
    std::unique_ptr<SpriteAtlas> sprites_;
    std::unique_ptr<GlyphAtlas> glyphs_;
    bool atlasesRequested_ = false;
    bool reportedNoAtlases_ = false;

    UiDrawListBuilder builder_;
    std::vector<UiQuad> quads_;
    std::vector<Vertex> vertices_;
    UiPassStats stats_;
};

}  // namespace engine
