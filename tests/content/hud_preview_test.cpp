// The shipped HUD drawn on the CPU from the built scene and the built atlases, from the same
// quads the renderer's interface pass draws: the title screen as the game starts with the options
// panel open, and a stage in play with both gauges, the fever offer and the clear screen's next
// button. The pictures go to previews/ in the build folder, to look at; the test checks that every
// image finds its sprite and that the texts and gauges show where the scene puts them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/content/canvas_picture.hpp"
#include "tests/content/hud_states.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/uibuild/png_write.hpp"
#include "tools/uibuild/preview.hpp"

namespace {

using engine::UiRect;
using engine::Vec2;
using engine::Vec4;

const Vec2 kScreen{1080, 1920};
// A sky over a green field, as bright as the game's scenery.
const Vec4 kSkyTop{0.42f, 0.76f, 1.0f, 1};
const Vec4 kFieldBottom{0.55f, 0.86f, 0.45f, 1};

class HudPreview : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(content_test::LoadShippedAtlases(sprites, glyphs));
        std::string error;
        game.GetEngine().GetService<engine::Input>().SetScreenSize(kScreen.x, kScreen.y);
        ASSERT_TRUE(game.Boot(error)) << error;
        game.Runner().RunFrames(1);
        ASSERT_TRUE(game.Runner().RunUntil([this] { return !Find("/SplashCanvas"); }, 60 * 20));
        canvas = Find("/Canvas");
        ASSERT_NE(canvas, nullptr);
        ui = UIManager::instance.Get();
        ASSERT_NE(ui, nullptr);
    }

    engine::SceneObject* Find(const char* path) { return game.GetEngine().FindObject(path); }
    UiRect RectOf(const char* path) {
        engine::SceneObject* o = Find(path);
        return o ? o->GetComponent<engine::RectTransform>()->RectInCanvas(CanvasSize()) : UiRect{};
    }
    Vec2 CanvasSize() { return canvas->GetComponent<engine::Canvas>()->Size(kScreen); }

    uibuild::Compositor Compose(const char* file) {
        return content_test::ComposePreview(game.GetEngine(), kScreen, sprites, glyphs, kSkyTop,
                                            kFieldBottom, file);
    }
    static int WhitePixels(const uibuild::Compositor& c, const UiRect& r) {
        return content_test::WhitePixels(c.Image(), r);
    }
    static Vec4 ColorAt(const uibuild::Compositor& c, Vec2 at) {
        return content_test::ColorAt(c.Image(), at);
    }

    bot::HeadlessGame game;
    engine::GlyphAtlas glyphs;
    engine::SpriteAtlas sprites;
    engine::SceneObject* canvas = nullptr;
    UIManager* ui = nullptr;
};

TEST_F(HudPreview, TitleScreenShowsTheCaptionLogoHintAndOptions) {
    ui->OnOffOption();
    game.Runner().RunSeconds(0.3);
    const uibuild::Compositor c = Compose("hud-title.png");
    // The caption's white glyphs inside its rectangle.
    EXPECT_GT(WhitePixels(c, RectOf("/Canvas/Level Text")), 1500);
    EXPECT_GT(WhitePixels(c, RectOf("/Canvas/Title/Tap To Start")), 2000);
    // The logo covers the sky at its centre.
    const UiRect logo = RectOf("/Canvas/Title/Logo");
    EXPECT_NE(ColorAt(c, logo.Center()), ColorAt(c, {logo.Center().x, logo.max.y + 40}));
    // The options panel is down, its toggles showing their "on" pictures.
    const UiRect sound = RectOf("/Canvas/Option Holder/Option Set/Sound Button");
    EXPECT_LT(sound.max.y, CanvasSize().y);
    const Vec4 orange = ColorAt(c, {sound.Center().x - 40, sound.Center().y});
    EXPECT_GT(orange.r, orange.b + 0.4f);
}

TEST_F(HudPreview, AStageInPlayShowsBothGaugesFilledAsFarAsTheirCounts) {
    hud_test::ShowStageInPlay(game, *ui);
    const uibuild::Compositor c = Compose("hud.png");

    EXPECT_EQ(ui->babyText->text, "18/30");
    EXPECT_GT(WhitePixels(c, RectOf("/Canvas/Baby Set/Count")), 800);
    EXPECT_GT(WhitePixels(c, RectOf("/Canvas/Next Button/Label")), 1000);
    // The follower gauge is filled to 0.594: blue at a third of its width, the gauge's dark
    // back at nine tenths.
    const UiRect baby = RectOf("/Canvas/Baby Set/Fill");
    const Vec4 filled = ColorAt(c, {baby.min.x + baby.Size().x * 0.33f, baby.Center().y});
    const Vec4 empty = ColorAt(c, {baby.min.x + baby.Size().x * 0.9f, baby.Center().y});
    EXPECT_GT(filled.b, filled.r + 0.3f);
    EXPECT_LT(empty.b, filled.b - 0.2f);
    // The gold gauge is gold where it is filled (below its highlight).
    const UiRect gold = RectOf("/Canvas/Gold Set/Fill");
    const Vec4 goldColor = ColorAt(c, {gold.min.x + gold.Size().x * 0.2f, gold.min.y + 15});
    EXPECT_GT(goldColor.r, goldColor.b + 0.4f);
    EXPECT_TRUE(Find("/Canvas/Fever Button")->ActiveSelf());
}

}  // namespace
