// The shipped HUD drawn by the renderer on a real GL context at 1080 x 1920, over the built
// game's world: the game booted through the splash with the built content, driven through
// UIManager and the pointer, the frames read back and kept as shots/*.png beside the CPU
// previews (previews/hud*.png) to look at. With the cameras off, the GPU's frame is compared
// with the CPU compositor's picture of the same quads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/glyph_atlas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_draw_list.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/ui/ui_manager.hpp"
#include "tests/content/hud_states.hpp"
#include "tests/engine/render/ui_frame_rig.hpp"
#include "tools/bot/headless_game.hpp"
#include "tools/uibuild/preview.hpp"

namespace {

using engine::Rgba8;
using engine::Shot;
using engine::UiRect;
using engine::Vec2;
using engine::Vec4;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr const char* kUiFolder = "ui";

int MaxChannelDifference(Rgba8 a, Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class HudRender : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rig = engine::UiFrameRig::Create(kWidth, kHeight, error);
        ASSERT_TRUE(rig) << error;
        ASSERT_TRUE(rig->LoadUiAtlases(bot::BuiltContentDir() / kUiFolder, "sprites", "brovik-ui"));
        game.GetEngine().GetService<engine::Input>().SetScreenSize(kWidth, kHeight);
        ASSERT_TRUE(game.Boot(error)) << error;
        game.Runner().RunFrames(1);
        ASSERT_TRUE(game.Runner().RunUntil([this] { return !Find("/SplashCanvas"); }, 60 * 20));
        ui = UIManager::instance.Get();
        ASSERT_NE(ui, nullptr);
    }

    engine::SceneObject* Find(const char* path) { return game.GetEngine().FindObject(path); }
    UiRect RectOf(const char* path) {
        engine::SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        const engine::Canvas* canvas = Find("/Canvas")->GetComponent<engine::Canvas>();
        return o ? o->GetComponent<engine::RectTransform>()->RectInCanvas(
                       canvas->Size(Vec2(kWidth, kHeight)))
                 : UiRect{};
    }

    void StageInPlay() { hud_test::ShowStageInPlay(game, *ui); }

    // Draws a frame (no GL or logged error) and keeps it as shots/<name>.png.
    Shot Frame(const std::string& name) {
        return engine::DrawAndKeep(*rig, game.GetEngine(),
                                   std::filesystem::path(BROVIK_HUD_SHOTS_DIR) / (name + ".png"));
    }

    // Pixels of two frames that differ, and the box round them (empty when none).
    static int Differences(const Shot& a, const Shot& b, UiRect& box) {
        int count = 0;
        box = {{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                if (a.At(x, y) == b.At(x, y)) continue;
                ++count;
                box.min = glm::min(box.min, Vec2(x, y));
                box.max = glm::max(box.max, Vec2(x + 1, y + 1));
            }
        }
        return count;
    }
    static bool Inside(const UiRect& inner, const UiRect& outer) {
        return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y &&
               inner.max.x <= outer.max.x && inner.max.y <= outer.max.y;
    }
    static float MeanBrightness(const Shot& s, const UiRect& r) {
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
                const Rgba8 c = s.At(x, y);
                sum += c.r + c.g + c.b;
                ++n;
            }
        }
        return n ? static_cast<float>(sum / n) : 0;
    }

    bot::HeadlessGame game;
    std::unique_ptr<engine::UiFrameRig> rig;
    UIManager* ui = nullptr;
};

// The caption's ink: the pixels that change when its text goes all lie inside its rectangle,
// and there are plenty of them.
TEST_F(HudRender, TheTitleScreensCaptionInksInsideItsRectangleOnly) {
    const Shot title = Frame("hud-title-gpu");
    const std::string caption = ui->levelText->text;
    EXPECT_EQ(caption, "关卡 1");
    ui->levelText->text = "";
    const Shot bare = Frame("hud-title-gpu-without-caption");
    UiRect inked;
    EXPECT_GT(Differences(title, bare, inked), 3000);
    const UiRect rect = RectOf("/Canvas/Level Text");
    EXPECT_TRUE(Inside(inked, rect)) << "ink from " << inked.min.x << "," << inked.min.y << " to "
                                     << inked.max.x << "," << inked.max.y;
    // The two glyphs and the digit centred: ink on both sides of the rectangle's middle.
    EXPECT_LT(inked.min.x, rect.Center().x - 60);
    EXPECT_GT(inked.max.x, rect.Center().x + 30);
}

// The follower gauge at 9 and at 24 followers (fill 0.297 and 0.792): on a row below the
// counter's text, the filled part (what differs from the empty gauge) ends at that share of the
// gauge's width. (Its start is the gauge's rounded end, so the end is what is measured.)
TEST_F(HudRender, TheFollowerGaugeFillsInProportionToItsValue) {
    Find("/Canvas/Title")->SetActive(false);
    ui->OnOffBabyUI(true);
    const Shot empty = Frame("hud-gauge-empty");
    const UiRect fill = RectOf("/Canvas/Baby Set/Fill");
    const int row = static_cast<int>(fill.min.y) + 8;
    auto filledTo = [&](const Shot& s) {
        int end = static_cast<int>(fill.min.x);
        for (int x = end; x < static_cast<int>(fill.max.x) + 4; ++x)
            if (s.At(x, row) != empty.At(x, row)) end = x + 1;
        return static_cast<float>(end) - fill.min.x;
    };
    std::vector<float> widths;
    for (int followers : {9, 24}) {
        while (ui->babyCnt < followers) ui->AddFillAmount();
        SCOPED_TRACE(ui->babyFill->FillAmount());
        widths.push_back(filledTo(Frame("hud-gauge-" + std::to_string(followers))));
        EXPECT_NEAR(widths.back(), fill.Size().x * ui->babyFill->FillAmount(), 1.5f);
    }
    EXPECT_NEAR(widths[1] / widths[0], 24.0f / 9.0f, 0.02f);
}

TEST_F(HudRender, TheFailFadeCoversTheWholeScreenInBlackWhenItIsShown) {
    ui->FailFade();
    ASSERT_TRUE(game.Runner().RunUntil([this] { return ui->failImage->color.a >= 1; }, 90));
    const Shot black = Frame("hud-fail-fade");
    int notBlack = 0;
    for (const Rgba8& c : black.pixels) notBlack += c.r + c.g + c.b > 0;
    EXPECT_EQ(notBlack, 0);
}

// Held down on the next button: darker, and smaller (its top edge moves in).
TEST_F(HudRender, ThePressedNextButtonLooksDarkerAndSmallerThanItsNormalSelf) {
    StageInPlay();
    const Shot normal = Frame("hud-next-normal");
    const UiRect button = RectOf("/Canvas/Next Button");
    game.Runner().Pointer().Press(button.Center());
    game.Runner().RunFrames(1);
    ASSERT_NE(game.GetEngine().GetService<engine::UiEvents>().ButtonHeldDown(), nullptr);
    const Shot pressed = Frame("hud-next-pressed");
    EXPECT_LT(MeanBrightness(pressed, button), MeanBrightness(normal, button) - 40);
    // Inside the top edge, at a quarter of the width: the button's green before, not after.
    const Vec2 edge{button.min.x + button.Size().x * 0.25f, button.max.y - 4};
    const Rgba8 before = normal.At(static_cast<int>(edge.x), static_cast<int>(edge.y));
    const Rgba8 after = pressed.At(static_cast<int>(edge.x), static_cast<int>(edge.y));
    EXPECT_GT(before.g, before.r + 40);
    EXPECT_GT(MaxChannelDifference(before, after), 60);
}

TEST_F(HudRender, TheWholeHudInPlayIsAHandfulOfDrawCalls) {
    StageInPlay();
    const Shot shot = Frame("hud-gpu");
    EXPECT_LE(shot.uiDrawCalls, 10);
    EXPECT_GE(shot.uiDrawCalls, 1);
    std::cout << "the HUD in play: " << shot.uiDrawCalls << " draw call(s), " << shot.uiQuads
              << " quads\n";
}

// With the world out of the way (cameras off, a black frame), the GPU's HUD and the CPU
// compositor's picture of the same quads agree pixel for pixel but for filtering's rounding.
TEST_F(HudRender, TheGpuHudMatchesTheCpuPreview) {
    engine::GlyphAtlas glyphs;
    engine::SpriteAtlas sprites;
    std::string error;
    const std::filesystem::path uiDir = bot::BuiltContentDir() / kUiFolder;
    ASSERT_TRUE(engine::LoadGlyphAtlas(uiDir, "brovik-ui", glyphs, error)) << error;
    ASSERT_TRUE(engine::LoadSpriteAtlas(uiDir, "sprites", sprites, error)) << error;
    std::vector<engine::Camera*> cameras;
    game.GetEngine().ActiveScene().FindComponents(cameras);
    game.GetEngine().SurvivingScene().FindComponents(cameras);
    for (const std::string state : {"title", "in-play"}) {
        SCOPED_TRACE(state);
        if (state == "in-play") StageInPlay();
        for (engine::Camera* camera : cameras) camera->SetEnabled(false);
        const Shot gpu = Frame("hud-" + state + "-gpu-alone");
        for (engine::Camera* camera : cameras) camera->SetEnabled(true);

        engine::UiDrawListBuilder builder;
        builder.SetAtlases(&sprites, &glyphs);
        std::vector<engine::UiQuad> quads;
        builder.Build(game.GetEngine(), Vec2(kWidth, kHeight), nullptr, quads);
        uibuild::Compositor cpu(kWidth, kHeight, Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1));
        cpu.Draw(quads, &sprites, &glyphs);

        int far = 0;
        int64_t total = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = cpu.Image().Pixel(x, kHeight - 1 - y);
                const int d = MaxChannelDifference(gpu.At(x, y), Rgba8{p[0], p[1], p[2], 255});
                far += d > 24;
                total += d;
            }
        }
        const double pixels = double(kWidth) * kHeight;
        EXPECT_LT(far / pixels, 0.001) << far << " pixels differ by more than 24";
        EXPECT_LT(total / pixels, 0.5);
    }
}

}  // namespace
