/*
 * Turns the frame's interface quads into one stream of triangles and draws them over the default
 * framebuffer. Draw has the builder lay the quads out, and DrawQuads has Upload place the pictures
 * and write the vertices before it sets the GL state, binds the three textures and issues the
 * call. Atlases come in through UseAtlases, after ReadUiAtlases has read them without touching GL.
 * Sprite and picture texels are premultiplied by alpha before upload, and the blend function
 * relies on it. Picture serials and offsets outlive the frame, so an unchanged set of pictures is
 * not uploaded again.
 */
#include "engine/render/ui_pass.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/core/engine.hpp"
#include "engine/log/log.hpp"
#include "engine/render/stream_buffer.hpp"
#include "engine/render/ui_shaders.hpp"
#include "engine/ui/ui_events.hpp"

namespace engine {
namespace {

// These must agree with the locations of the vertex shader's inputs: Init points each at one field
// of Vertex, and a mismatch would feed an input the wrong field.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kTexelLocation = 1;
constexpr GLuint kCellLocation = 2;
constexpr GLuint kColorLocation = 3;
constexpr GLuint kGlyphLocation = 4;
constexpr GLuint kKindLocation = 5;
constexpr int kVerticesPerQuad = 6;  // two triangles

// Rows from the image's top down, so a texel's row is its v; filtered, never repeated (the
// shader keeps samples inside their cells).
GLuint MakeAtlasTexture(const AtlasImage& image) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are tightly packed. At GL's default alignment of 4, a grey row 5 pixels wide would be
    // read as 8 bytes and each later row would be skewed. The default is put back after the
    // upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool grey = image.channels == 1;
    glTexImage2D(GL_TEXTURE_2D, 0, grey ? GL_R8 : GL_RGBA8, image.width, image.height, 0,
                 grey ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Only level 0 exists, and GL's default minifying filter wants mipmaps; without this the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Once uploaded, an atlas's pixels live in its texture; layout needs only the image's size.
// The sprite atlas alone is 4 MB.
void KeepSizeOnly(AtlasImage& image) {
    // Swapping with an empty temporary frees the memory, which clear() would keep as capacity. The
    // image cannot be uploaded again afterwards.
    std::vector<uint8_t>().swap(image.pixels);
}

// Filtering mixes neighbours; with premultiplied colours a transparent neighbour does not
// darken an edge.
AtlasImage Premultiplied(AtlasImage image) {
    // Takes four channels per pixel, alpha last; an image with no pixels passes through unchanged.
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const unsigned a = image.pixels[i + 3];
        // Adding 127 rounds to the nearest value instead of down: colour 3 at alpha 128 gives (384
        // + 127) / 255 = 2, where plain division would give 1.
        for (size_t c = 0; c < 3; ++c)
            image.pixels[i + c] = static_cast<uint8_t>((image.pixels[i + c] * a + 127) / 255);
    }
    return image;
}

// Takes over `with` and deletes the texture held before; 0 leaves none, and DrawQuads then binds
// the white one.
void Replace(GLuint& texture, GLuint with) {
    if (texture) glDeleteTextures(1, &texture);
    texture = with;
}

float KindValue(UiQuadKind kind) {
    return static_cast<float>(static_cast<int>(kind));
}

}  // namespace

std::unique_ptr<UiPass> UiPass::Create(std::string& error) {
    std::unique_ptr<UiPass> pass(new UiPass());
    // On failure the half-built pass is destroyed here. Its unset GL names are still 0, which the
    // delete calls ignore.
    if (!pass->Init(error)) return nullptr;
    return pass;
}

bool UiPass::Init(std::string& error) {
    program_ = gl::BuildProgram("ui", shaders::kUiVertex, shaders::kUiFragment, error);
    if (!program_) return false;
    screenLocation_ = glGetUniformLocation(program_, "uScreen");
    onEdgeLocation_ = glGetUniformLocation(program_, "uOnEdge");
    distanceScaleLocation_ = glGetUniformLocation(program_, "uDistanceScale");
    // glUniform1i acts on the program in use. The units set here stay with the program and must
    // match those DrawQuads binds to.
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uSprites"), 0);
    glUniform1i(glGetUniformLocation(program_, "uGlyphs"), 1);
    glUniform1i(glGetUniformLocation(program_, "uPictures"), 2);
    glUseProgram(0);

    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto attribute = [](GLuint location, GLint size, size_t offset) {
        glEnableVertexAttribArray(location);
        // The vertex array records the buffer bound at this moment, so vertexBuffer_ has to be
        // bound first. Upload may later give that buffer a bigger store without redoing this,
        // because its name stays the same.
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(kPositionLocation, 2, offsetof(Vertex, position));
    attribute(kTexelLocation, 2, offsetof(Vertex, texel));
    attribute(kCellLocation, 4, offsetof(Vertex, cell));
    attribute(kColorLocation, 4, offsetof(Vertex, color));
    attribute(kGlyphLocation, 2, offsetof(Vertex, glyph));
    attribute(kKindLocation, 1, offsetof(Vertex, kind));
    glBindVertexArray(0);

    const AtlasImage white{1, 1, 4, {255, 255, 255, 255}};
    white_ = MakeAtlasTexture(white);
    return gl::NoErrorsAfter("the interface pass's set-up", error);
}

// The GL context has to be current here too.
UiPass::~UiPass() {
    for (GLuint texture : {white_, spriteTexture_, glyphTexture_, pictureTexture_})
        if (texture) glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteVertexArrays(1, &vertexArray_);
    glDeleteProgram(program_);
}

UiAtlasFiles ReadUiAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                           const std::string& glyphAtlas) {
    UiAtlasFiles files;
    std::string error;
    auto sprites = std::make_unique<SpriteAtlas>();
    if (LoadSpriteAtlas(directory, spriteAtlas, *sprites, error)) {
        // Done while reading, so UseAtlases uploads the texels as they are; a caller filling
        // UiAtlasFiles itself must premultiply them as well.
        sprites->image = Premultiplied(std::move(sprites->image));
        files.sprites = std::move(sprites);
    } else {
        files.problems.push_back(error + "; the interface's images are drawn untextured");
    }
    auto glyphs = std::make_unique<GlyphAtlas>();
    if (LoadGlyphAtlas(directory, glyphAtlas, *glyphs, error)) {
        files.glyphs = std::move(glyphs);
    } else {
        files.problems.push_back(error + "; the interface's texts are not drawn");
    }
    return files;
}

bool UiPass::LoadAtlases(const std::filesystem::path& directory, const std::string& spriteAtlas,
                         const std::string& glyphAtlas) {
    return UseAtlases(ReadUiAtlases(directory, spriteAtlas, glyphAtlas));
}

bool UiPass::UseAtlases(UiAtlasFiles files) {
    atlasesRequested_ = true;
    for (const std::string& problem : files.problems) Log::Warning("Renderer: " + problem);
    sprites_ = std::move(files.sprites);
    glyphs_ = std::move(files.glyphs);
    Replace(spriteTexture_, sprites_ ? MakeAtlasTexture(sprites_->image) : 0);
    // Only after the upload above, which reads the pixels.
    if (sprites_) KeepSizeOnly(sprites_->image);
    Replace(glyphTexture_, glyphs_ ? MakeAtlasTexture(glyphs_->image) : 0);
    if (glyphs_) KeepSizeOnly(glyphs_->image);
    // The builder gets plain pointers while this pass keeps ownership. The old atlases are already
    // gone by now, so it has to be given the new ones, or null, before its next Build.
    builder_.SetAtlases(sprites_.get(), glyphs_.get());
    return files.problems.empty();
}

void UiPass::UploadPictures(const std::vector<UiQuad>& quads) {
    std::vector<const AtlasImage*> pictures;
    std::vector<uint64_t> serials;
    for (const UiQuad& q : quads) {
        if (q.kind != UiQuadKind::Picture || !q.picture) continue;
        // Quads showing the same picture share one place in the texture.
        if (std::find(serials.begin(), serials.end(), q.pictureSerial) != serials.end()) continue;
        serials.push_back(q.pictureSerial);
        pictures.push_back(q.picture);
    }
    // The serial alone stands for the pixels, so changed pixels need a new serial to show up.
    // Order counts: the same pictures in another order are laid out and uploaded again.
    if (serials == pictureSerials_) return;
    pictureSerials_ = std::move(serials);
    pictureOffsets_.clear();
    int width = 0;
    int height = 1;
    // Pictures of 320x180 and 200x240 begin at 0 and 320, in a store of 520x240.
    for (const AtlasImage* picture : pictures) {
        pictureOffsets_.push_back(static_cast<float>(width));
        width += picture->width;
        height = std::max(height, picture->height);
    }
    // The texture and its size are kept for later. The serials are empty now, so the next picture
    // uploads even if it is the one shown before.
    if (pictures.empty()) return;
    if (!pictureTexture_) {
        const AtlasImage none{1, 1, 4, {0, 0, 0, 0}};
        pictureTexture_ = MakeAtlasTexture(none);
    }
    glBindTexture(GL_TEXTURE_2D, pictureTexture_);
    // A clip's next frame has the last one's size: its texels are replaced in the texture
    // it already has (a new store every frame costs a browser's GL an allocation each time).
    if (width != pictureSize_.width || height != pictureSize_.height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        pictureSize_ = {width, height};
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const AtlasImage premultiplied = Premultiplied(*pictures[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pictureOffsets_[i]), 0,
                        premultiplied.width, premultiplied.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        premultiplied.pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

float UiPass::PictureOffset(uint64_t serial) const {
    for (size_t i = 0; i < pictureSerials_.size(); ++i)
        if (pictureSerials_[i] == serial) return pictureOffsets_[i];
    // Reached for a picture quad whose picture is null, since UploadPictures gives it no place.
    return 0;
}

void UiPass::Upload(const std::vector<UiQuad>& quads) {
    // Has to come first: the corners below need this frame's picture offsets.
    UploadPictures(quads);
    vertices_.clear();
    vertices_.reserve(quads.size() * kVerticesPerQuad);
    for (const UiQuad& q : quads) {
        const Vec2 glyph(q.kind == UiQuadKind::Glyph ? q.PixelsPerTexel() : 0, q.edgeOffset);
        // A picture's texels are its own; in the picture texture it begins further right.
        const float shift = q.kind == UiQuadKind::Picture ? PictureOffset(q.pictureSerial) : 0;
        // x and z are the cell's horizontal limits and move with the picture; y and w stay, as
        // each picture starts at row 0.
        const Vec4 cell(q.cell.x + shift, q.cell.y, q.cell.z + shift, q.cell.w);
        auto corner = [&](float x, float y, float u, float v) {
            vertices_.push_back({{x, y}, {u + shift, v}, cell, q.color, glyph, KindValue(q.kind)});
        };
        const Vec2 lo = q.rect.min, hi = q.rect.max;
        const Vec2 tl = q.texelTopLeft, br = q.texelBottomRight;
        // The rect's y grows upwards and texel rows grow downwards, so the low edge takes the
        // bottom texel. The two triangles share the diagonal from lo to hi.
        corner(lo.x, lo.y, tl.x, br.y);
        corner(hi.x, lo.y, br.x, br.y);
        corner(hi.x, hi.y, br.x, tl.y);
        corner(lo.x, lo.y, tl.x, br.y);
        corner(hi.x, hi.y, br.x, tl.y);
        corner(lo.x, hi.y, tl.x, tl.y);
    }
    StreamToBuffer(vertexBuffer_, vertexCapacity_, vertices_.data(),
                   vertices_.size() * sizeof(Vertex));
}

bool UiPass::Draw(Engine& engine, SurfaceSize target) {
    stats_ = {};
    const UiEvents* events = engine.FindService<UiEvents>();
    // Without a UiEvents service no button is drawn pressed.
    const Button* pressed = events ? events->ButtonHeldDown() : nullptr;
    builder_.Build(engine, Vec2(target.width, target.height), pressed, quads_);
    return DrawQuads(quads_, target);
}

bool UiPass::DrawQuads(const std::vector<UiQuad>& quads, SurfaceSize target) {
    stats_ = {};
    // Leaves the GL state untouched and the stats at zero.
    if (quads.empty()) return true;
    if (!atlasesRequested_ && !reportedNoAtlases_) {
        Log::Warning(
            "Renderer: no interface atlases were loaded (Renderer::LoadUiAtlases); the "
            "interface's images are drawn untextured and its texts not at all");
        reportedNoAtlases_ = true;
    }
    // Before the texture binds below, because uploading a picture binds its texture to whichever
    // unit is active.
    Upload(quads);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The world may have been drawn at a smaller scale; the interface covers the full target.
    glViewport(0, 0, target.width, target.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The source colour is already multiplied by its alpha, so it is added whole; GL_SRC_ALPHA
    // here would apply alpha twice and darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    glUniform2f(screenLocation_, static_cast<float>(target.width),
                static_cast<float>(target.height));
    glUniform1f(onEdgeLocation_, glyphs_ ? glyphs_->onEdge : 128.0f);
    glUniform1f(distanceScaleLocation_, glyphs_ ? glyphs_->distanceScale : 1.0f);
    glActiveTexture(GL_TEXTURE0);
    // Each sampler gets a complete texture, whatever is missing; with none bound it would read
    // black.
    glBindTexture(GL_TEXTURE_2D, spriteTexture_ ? spriteTexture_ : white_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTexture_ ? glyphTexture_ : white_);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, pictureTexture_ ? pictureTexture_ : white_);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    // Depth clears obey this mask, so leaving it off would keep the next frame's clear from
    // working. Depth test and culling stay disabled, and a later pass that needs them must enable
    // them.
    glDepthMask(GL_TRUE);
    stats_.drawCalls = 1;
    stats_.quads = static_cast<int>(quads.size());

    std::string error;
    if (gl::NoErrorsAfter("the interface pass", error)) return true;
    Log::Error("Renderer: " + error);
    return false;
}

}  // namespace engine
