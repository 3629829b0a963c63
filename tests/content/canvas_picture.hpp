#pragma once
// The canvases of a running game drawn on the CPU from the built atlases, from the same quads
// the renderer's interface pass draws. For the preview tests, which write their pictures to
// previews/ in the build folder and look at their pixels.

#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/math/types.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/ui_rect.hpp"
#include "tools/uibuild/preview.hpp"

namespace content_test {

// previews/ beside the built content folder.
std::filesystem::path PreviewDir();

// The built content's sprite and glyph atlases; a failure to load is a fatal test failure.
void LoadShippedAtlases(engine::SpriteAtlas& sprites, engine::GlyphAtlas& glyphs);

// Every active canvas of `engine` for a screen of `screen` pixels, drawn over a background
// going from `top` to `bottom` and written to PreviewDir()/file. A warning while the quads are
// made (a sprite the atlas lacks, say) or a failure to write is a test failure.
uibuild::Compositor ComposePreview(engine::Engine& engine, engine::Vec2 screen,
                                   const engine::SpriteAtlas& sprites,
                                   const engine::GlyphAtlas& glyphs, engine::Vec4 top,
                                   engine::Vec4 bottom, const std::string& file);

// An object's rectangle in its canvas (the nearest Canvas above it) for that screen; empty
// when it has no RectTransform.
engine::UiRect RectInCanvas(const engine::SceneObject& o, engine::Vec2 screen);

// Pixels of a picture inside a canvas rectangle (y up) that are nearly white.
int WhitePixels(const engine::AtlasImage& image, const engine::UiRect& r);
// The picture's colour at a canvas point (y up), channels 0 to 1.
engine::Vec4 ColorAt(const engine::AtlasImage& image, engine::Vec2 at);

}  // namespace content_test
