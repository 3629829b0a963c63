/*
 * Draws a running game's canvases into a picture on the CPU and measures the result. The atlases
 * are loaded first and passed to ComposePreview, which turns the canvases into quads, composes
 * them over the background, saves the PNG and returns the compositor, whose image the pixel
 * helpers can read. Canvas points count y upwards while image rows count down from the top, so
 * both pixel helpers flip y.
 */
#include "tests/content/canvas_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <vector>

#include "engine/log/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/uibuild/png_write.hpp"

namespace content_test {

// The variable must not end in a slash: build/x/content gives build/x/previews, but for
// build/x/content/ parent_path only drops the slash and the folder would land inside content.
std::filesystem::path PreviewDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return std::filesystem::path(dir ? dir : "").parent_path() / "previews";
}

// A failed ASSERT leaves only this function, so a caller has to check HasFatalFailure() before
// using the atlases.
void LoadShippedAtlases(engine::SpriteAtlas& sprites, engine::GlyphAtlas& glyphs) {
    std::string error;
    ASSERT_TRUE(engine::LoadSpriteAtlas(bot::BuiltContentDir() / "ui", "sprites", sprites, error))
        << error;
    ASSERT_TRUE(engine::LoadGlyphAtlas(bot::BuiltContentDir() / "ui", "brovik-ui", glyphs, error))
        << error;
}

uibuild::Compositor ComposePreview(engine::Engine& engine, engine::Vec2 screen,
                                   const engine::SpriteAtlas& sprites,
                                   const engine::GlyphAtlas& glyphs, engine::Vec4 top,
                                   engine::Vec4 bottom, const std::string& file) {
    engine::UiDrawListBuilder builder;
    builder.SetAtlases(&sprites, &glyphs);
    std::vector<engine::UiQuad> quads;
    {
        // The inner scope limits the capture to building the quads; messages from drawing and
        // writing are not counted.
        engine::LogCapture log;
        builder.Build(engine, screen, nullptr, quads);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0)
            << ::testing::PrintToString(log.Texts(engine::LogLevel::Warning));
    }
    uibuild::Compositor out(static_cast<int>(screen.x), static_cast<int>(screen.y), top, bottom);
    out.Draw(quads, &sprites, &glyphs);
    std::string error;
    EXPECT_TRUE(uibuild::WritePng(PreviewDir() / file, out.Image(), error)) << error;
    return out;
}

engine::UiRect RectInCanvas(const engine::SceneObject& o, engine::Vec2 screen) {
    const auto* rt = o.GetComponent<engine::RectTransform>();
    const auto* canvas = o.GetComponentInParent<engine::Canvas>();
    // An object with no Canvas above it also gets the empty rectangle.
    if (!rt || !canvas) return {};
    return rt->RectInCanvas(canvas->Size(screen));
}

int WhitePixels(const engine::AtlasImage& image, const engine::UiRect& r) {
    int white = 0;
    // Edges are cut to whole pixels and the far one is left out: 10.6 to 12.2 covers pixels 10 and
    // 11. Nothing is clamped, so the rectangle must lie inside the picture.
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
        for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
            const uint8_t* p = image.Pixel(x, image.height - 1 - y);
            if (p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
        }
    }
    return white;
}

engine::Vec4 ColorAt(const engine::AtlasImage& image, engine::Vec2 at) {
    const uint8_t* p =
        image.Pixel(static_cast<int>(at.x), image.height - 1 - static_cast<int>(at.y));
    // Reads four channels, so the image must be RGBA.
    return engine::Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

}  // namespace content_test
