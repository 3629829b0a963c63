// The shipped splash drawn on the CPU from the built boot scene and the built sprite atlas, the
// way the renderer draws it, while the logo holds at full strength: the picture goes to
// previews/splash.png in the build folder, to look at. The test checks that the logo is drawn
// pixel for pixel at the size the scene gives it, centred over the backdrop, and that it
// shows: the badge's warm colours in the middle, the white wordmark below it.

#include <gtest/gtest.h>

#include <string>

#include "engine/bootstrap/content_list.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "publisher/boot/kestavo_splash.hpp"
#include "tests/content/canvas_picture.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/uibuild/preview.hpp"

namespace {

using engine::UiRect;
using engine::Vec2;
using engine::Vec4;

const Vec2 kScreen{1080, 1920};
// Under the splash canvas: black, as a screen before anything is drawn.
const Vec4 kBlack{0, 0, 0, 1};

class SplashPreview : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_NO_FATAL_FAILURE(content_test::LoadShippedAtlases(sprites, glyphs));
        game.GetEngine().GetService<engine::Input>().SetScreenSize(kScreen.x, kScreen.y);
        ASSERT_TRUE(engine::UseContent(game.GetEngine(), bot::BuiltContentDir(), error)) << error;
        ASSERT_TRUE(game.Runner().Boot());
        // Halfway through the logo's hold at full strength.
        using Kestavo::KestavoSplash;
        game.Runner().RunSeconds(KestavoSplash::kLeadInSeconds + KestavoSplash::kFadeSeconds +
                                 KestavoSplash::kHoldSeconds / 2);
        canvas = Find("/SplashCanvas");
        logo = Find("/SplashCanvas/Logo");
        backdrop = Find("/SplashCanvas/Backdrop");
        ASSERT_TRUE(canvas && logo && backdrop);
    }

    engine::SceneObject* Find(const char* path) { return game.GetEngine().FindObject(path); }

    bot::HeadlessGame game;
    engine::SpriteAtlas sprites;
    engine::GlyphAtlas glyphs;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* logo = nullptr;
    engine::SceneObject* backdrop = nullptr;
};

TEST_F(SplashPreview, TheLogoHoldsCentredOverTheBackdropAtItsOwnSize) {
    const engine::Image* image = logo->GetComponent<engine::Image>();
    EXPECT_FLOAT_EQ(image->color.a, 1) << "the logo holds at full strength";
    const engine::Sprite* sprite = sprites.Find(image->sprite);
    ASSERT_NE(sprite, nullptr) << image->sprite;
    // One sprite pixel a canvas unit: the logo is not blurred by scaling.
    const UiRect rect = content_test::RectInCanvas(*logo, kScreen);
    EXPECT_EQ(rect.Size(),
              Vec2(static_cast<float>(sprite->width), static_cast<float>(sprite->height)));
    EXPECT_EQ(rect.Center(), kScreen / 2.0f);
    EXPECT_EQ(content_test::RectInCanvas(*backdrop, kScreen).Size(), kScreen);

    const uibuild::Compositor composed = content_test::ComposePreview(
        game.GetEngine(), kScreen, sprites, glyphs, kBlack, kBlack, "splash.png");
    const engine::AtlasImage& picture = composed.Image();
    // Outside the logo the backdrop's own colour fills the screen, opaque.
    const Vec4 ground = backdrop->GetComponent<engine::Image>()->color;
    ASSERT_EQ(ground.a, 1);
    for (const Vec2 at : {Vec2{4, 4}, Vec2{1075, 1915}, Vec2{540, rect.max.y + 40},
                          Vec2{540, rect.min.y - 40}, Vec2{rect.min.x - 20, 960}}) {
        const Vec4 c = content_test::ColorAt(picture, at);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], ground[i], 1.5f / 255) << at.x << "," << at.y;
    }
    // The badge's warm colour at the top of the logo's middle, well apart from the backdrop.
    const Vec4 badge = content_test::ColorAt(picture, {540, rect.max.y - 130});
    EXPECT_GT(badge.r, badge.b + 0.5f);
    // The wordmark's white letters across the logo below the badge.
    const UiRect word{rect.min, {rect.max.x, rect.min.y + rect.Size().y * 0.3f}};
    EXPECT_GT(content_test::WhitePixels(picture, word), 30000);
}

}  // namespace
