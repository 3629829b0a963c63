#include "tests/content/canvas_picture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_layout.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/uibuild/png_write.hpp"

namespace content_test {
namespace {

void DrawTree(uibuild::Compositor& out, const engine::SceneObject& o, engine::Vec2 canvasSize,
              const CanvasArt& art) {
    if (const auto* rt = o.GetComponent<engine::RectTransform>()) {
        const engine::UiRect rect = rt->RectInCanvas(canvasSize);
        if (const auto* image = o.GetComponent<engine::Image>()) {
            const engine::Sprite* sprite = art.sprites.Find(image->sprite);
            EXPECT_TRUE(sprite || image->sprite.empty()) << o.Path() << ": " << image->sprite;
            out.DrawSprite(art.sprites, sprite, rect, image->color, image->FillAmount());
        }
        if (const auto* text = o.GetComponent<engine::Text>()) {
            const engine::TextLayout layout =
                engine::LayoutText(art.glyphs, text->text, text->fontSize, rect);
            out.DrawText(art.glyphs, layout, text->color, art.textOutline, art.outlineUnits);
        }
    }
    for (const engine::SceneObject* child : o.Children())
        if (child->ActiveSelf()) DrawTree(out, *child, canvasSize, art);
}

}  // namespace

std::filesystem::path PreviewDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return std::filesystem::path(dir ? dir : "").parent_path() / "previews";
}

void LoadShippedAtlases(engine::SpriteAtlas& sprites, engine::GlyphAtlas& glyphs) {
    std::string error;
    ASSERT_TRUE(engine::LoadSpriteAtlas(bot::BuiltContentDir() / "ui", "sprites", sprites, error))
        << error;
    ASSERT_TRUE(engine::LoadGlyphAtlas(bot::BuiltContentDir() / "ui", "brovik-ui", glyphs, error))
        << error;
}

void DrawCanvas(uibuild::Compositor& out, const engine::SceneObject& canvas, engine::Vec2 screen,
                const CanvasArt& art) {
    const auto* c = canvas.GetComponent<engine::Canvas>();
    ASSERT_NE(c, nullptr) << canvas.Path() << " has no Canvas";
    DrawTree(out, canvas, c->Size(screen), art);
}

uibuild::Compositor ComposePreview(const engine::SceneObject& canvas, engine::Vec2 screen,
                                   const CanvasArt& art, engine::Vec4 top, engine::Vec4 bottom,
                                   const std::string& file) {
    uibuild::Compositor out(static_cast<int>(screen.x), static_cast<int>(screen.y), top, bottom);
    DrawCanvas(out, canvas, screen, art);
    std::string error;
    EXPECT_TRUE(uibuild::WritePng(PreviewDir() / file, out.Image(), error)) << error;
    return out;
}

engine::UiRect RectInCanvas(const engine::SceneObject& o, engine::Vec2 screen) {
    const auto* rt = o.GetComponent<engine::RectTransform>();
    const auto* canvas = o.GetComponentInParent<engine::Canvas>();
    if (!rt || !canvas) return {};
    return rt->RectInCanvas(canvas->Size(screen));
}

int WhitePixels(const engine::AtlasImage& image, const engine::UiRect& r) {
    int white = 0;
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
    return engine::Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

}  // namespace content_test
