// The renderer's interface pass on a real GL ES 3 context: small canvases built in code over
// the rig's empty world, drawn with the atlases the build makes, judged by their pixels and
// the frame's stats. Each test keeps its frame as shots/<suite>.<test>.png.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/core/engine.hpp"
#include "engine/input/input.hpp"
#include "engine/input/pointer.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "tests/engine/render/ui_frame_rig.hpp"

namespace engine {
namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 320;
const Vec4 kBackground = Rgba8{25, 51, 76, 255}.ToFloat();
const Rgba8 kBackground8 = Rgba8::FromFloat(kBackground);
const Vec4 kRed{1, 0, 0, 1};
const Vec4 kWhite{1, 1, 1, 1};
const Rgba8 kRed8{255, 0, 0, 255};
const Rgba8 kWhite8{255, 255, 255, 255};

std::filesystem::path BuiltUiDir() {
    const char* dir = std::getenv("BROVIK_CONTENT_DIR");
    return std::filesystem::path(dir ? dir : "content") / "ui";
}

int Brightness(Rgba8 c) {
    return c.r + c.g + c.b;
}
float ColorDistance(Rgba8 a, Vec4 b) {
    return glm::distance(Vec3(a.ToFloat()), Vec3(b));
}

// Canvases over an empty world (a camera and its background), drawn by a fresh renderer.
class UiPassRig : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        rig = UiFrameRig::Create(kWidth, kHeight, error);
        ASSERT_TRUE(rig) << error;
        e.CreateObject("Main Camera")->AddComponent<Camera>()->backgroundColor = kBackground;
        e.GetService<Input>().SetScreenSize(kWidth, kHeight);
        e.GetService<Input>().SetSource(&pointer);
        canvasObject = e.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }
    void LoadBuiltAtlases() {
        ASSERT_TRUE(rig->LoadUiAtlases(BuiltUiDir(), "sprites", "brovik-ui"));
    }
    // One canvas unit a pixel, so that rectangles are given in pixels.
    void PixelCanvas() { canvas->scaleMode = CanvasScaleMode::ConstantPixelSize; }

    // An element at `min` (bottom-left, from the parent's bottom-left) of `size`.
    SceneObject* Element(const std::string& name, Vec2 min, Vec2 size,
                         SceneObject* parent = nullptr) {
        SceneObject* o = e.CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = Vec2(0, 0);
        rt->pivot = Vec2(0, 0);
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(min);
        return o;
    }
    Image* AddImage(SceneObject* o, Vec4 color, const std::string& sprite = "") {
        auto* image = o->AddComponent<Image>();
        image->color = color;
        image->sprite = sprite;
        return image;
    }

    // Draws a frame, fails the test on a GL error or a logged error, and keeps the picture.
    Shot Frame(const std::string& suffix = "") {
        LogCapture log;
        Shot shot;
        std::string error;
        EXPECT_TRUE(rig->Draw(e, shot, error)) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 0)
            << testing::PrintToString(log.Texts(LogLevel::Error));
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png";
        EXPECT_TRUE(WriteShot(shot, std::filesystem::path(BROVIK_RENDER_SHOTS_DIR) / name, error))
            << error;
        return shot;
    }
    // Pixels of row `y` that differ from the background.
    static int InkedPixels(const Shot& frame, int y) {
        int inked = 0;
        for (int x = 0; x < frame.width; ++x) inked += frame.At(x, y) != kBackground8;
        return inked;
    }

    Engine e;
    std::unique_ptr<UiFrameRig> rig;
    ManualPointer pointer;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

using UiPassDraws = UiPassRig;

// Pictures fed to the Image on its object, as a video player feeds its frames.
class TestFeed : public Component, public ImageFeed {
  public:
    // A picture of `rows` colours from the top down, each `height` rows of `width` pixels.
    void Show(int width, int height, const std::vector<Rgba8>& rows) {
        picture_ = AtlasImage{width, height * static_cast<int>(rows.size()), 4, {}};
        for (const Rgba8& c : rows)
            for (int i = 0; i < width * height; ++i)
                picture_.pixels.insert(picture_.pixels.end(), {c.r, c.g, c.b, c.a});
        static uint64_t serial = 1000;
        serial_ = ++serial;
    }
    FeedPicture CurrentPicture() const override { return {&picture_, serial_}; }

  private:
    AtlasImage picture_;
    uint64_t serial_ = 0;
};

TEST_F(UiPassDraws, AnImageCoversItsRectangleScaledFromTheReferenceResolution) {
    // 1080 x 1920 reference units on a 180 x 320 frame: a sixth of a pixel a unit.
    SceneObject* o = Element("Red", {540, 600}, {300, 600});
    AddImage(o, kRed);
    const Shot frame = Frame();
    EXPECT_EQ(frame.At(92, 150), kRed8);
    EXPECT_EQ(frame.At(139, 199), kRed8);
    for (glm::ivec2 outside : {glm::ivec2{89, 150}, {141, 150}, {100, 98}, {100, 201}})
        EXPECT_EQ(frame.At(outside.x, outside.y), kBackground8) << outside.x << "," << outside.y;
    EXPECT_EQ(frame.uiDrawCalls, 1);
    EXPECT_EQ(frame.uiQuads, 1);
}

// The world drawn at a quarter of the pixels leaves the interface at the frame's own: an
// image's edges stay on the pixels its rectangle names, with nothing blurred across them.
TEST_F(UiPassDraws, TheInterfaceStaysSharpOverAWorldDrawnAtAQuarterScale) {
    PixelCanvas();
    AddImage(Element("Red", {21, 43}, {61, 37}), kRed);
    rig->GetRenderer().SetWorldScale(0.25f);
    const Shot frame = Frame();
    for (int y : {43, 60, 79}) {
        EXPECT_EQ(frame.At(20, y), kBackground8) << y;
        EXPECT_EQ(frame.At(21, y), kRed8) << y;
        EXPECT_EQ(frame.At(81, y), kRed8) << y;
        EXPECT_EQ(frame.At(82, y), kBackground8) << y;
    }
    EXPECT_EQ(frame.At(50, 42), kBackground8);
    EXPECT_EQ(frame.At(50, 80), kBackground8);
}

TEST_F(UiPassDraws, CanvasGroupAlphasMultiplyDownTheHierarchy) {
    PixelCanvas();
    struct Case {
        float outer, inner, expectedAlpha;
    };
    const std::vector<Case> cases{{1, 1, 1}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 0.25f}, {0, 1, 0}};
    SceneObject* outer = Element("Outer", {0, 0}, {180, 320});
    SceneObject* inner = Element("Inner", {0, 0}, {180, 320}, outer);
    auto* outerGroup = outer->AddComponent<CanvasGroup>();
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    AddImage(Element("White", {40, 40}, {100, 100}, inner), kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "groups " << c.outer << " and " << c.inner);
        outerGroup->alpha = c.outer;
        innerGroup->alpha = c.inner;
        const Shot frame = Frame();
        const Vec4 expected = kBackground * (1 - c.expectedAlpha) + kWhite * c.expectedAlpha;
        EXPECT_LT(ColorDistance(frame.At(90, 90), expected), 0.02f);
    }
}

TEST_F(UiPassDraws, TheFillAmountShowsTheGaugeFromTheLeftUpToItsShare) {
    LoadBuiltAtlases();
    PixelCanvas();
    Image* gauge = AddImage(Element("Gauge", {20, 100}, {140, 16}), kWhite, "UI/GaugeBaby");
    for (float fill : {0.25f, 0.5f, 0.9f}) {
        SCOPED_TRACE(fill);
        gauge->SetFillAmount(fill);
        const Shot frame = Frame();
        EXPECT_NEAR(InkedPixels(frame, 108), 140 * fill, 2.0f);
    }
}

// The gauge back's corners (45 pixels of its 200 x 90) keep their size however wide it is
// drawn: the left 45 columns of a short and a long one are the same, and so are their right
// 45 columns.
TEST_F(UiPassDraws, ANineSlicedSpriteKeepsItsCornersAtAnyWidth) {
    LoadBuiltAtlases();
    PixelCanvas();
    RectTransform* rt = Element("Back", {5, 100}, {100, 90})->GetComponent<RectTransform>();
    AddImage(&rt->Object(), kWhite, "UI/GaugeBack");
    const Shot shortBack = Frame(".short");
    rt->sizeDelta = {170, 90};
    const Shot longBack = Frame();
    int sameLeft = 0, sameRight = 0;
    for (int y = 100; y < 190; ++y) {
        for (int x = 0; x < 45; ++x) {
            sameLeft += shortBack.At(5 + x, y) == longBack.At(5 + x, y);
            sameRight += shortBack.At(60 + x, y) == longBack.At(130 + x, y);
        }
    }
    EXPECT_EQ(sameLeft, 45 * 90);
    EXPECT_EQ(sameRight, 45 * 90);
    // And the middle is stretched, not a corner drawn wide.
    EXPECT_NE(longBack.At(90, 101), longBack.At(6, 101));
}

// Two fed pictures of other sizes share the picture texture side by side, in the one draw
// call, each the right way up in its rectangle; a new picture in one of them is uploaded.
TEST_F(UiPassDraws, FedPicturesShowInTheirImagesAndANewPictureReplacesTheOld) {
    PixelCanvas();
    SceneObject* a = Element("A", {10, 100}, {60, 120});
    AddImage(a, kWhite, "UI/ButtonNext");  // the picture takes the sprite's place
    auto* feedA = a->AddComponent<TestFeed>();
    feedA->Show(2, 2, {kRed8, Rgba8{0, 255, 0, 255}});
    SceneObject* b = Element("B", {100, 100}, {60, 60});
    AddImage(b, kWhite);
    auto* feedB = b->AddComponent<TestFeed>();
    const Rgba8 blue{0, 0, 255, 255};
    feedB->Show(6, 6, {blue});
    LoadBuiltAtlases();

    const Shot first = Frame("-first");
    EXPECT_EQ(first.At(40, 190), kRed8) << "the picture's top in the rectangle's top";
    EXPECT_EQ(first.At(40, 130), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(first.At(130, 130), blue);
    EXPECT_EQ(first.At(5, 130), kBackground8);
    EXPECT_EQ(first.uiDrawCalls, 1);
    EXPECT_EQ(first.uiQuads, 2);

    const Rgba8 yellow{255, 255, 0, 255};
    feedB->Show(3, 3, {yellow});
    const Shot second = Frame("-second");
    EXPECT_EQ(second.At(130, 130), yellow);
    EXPECT_EQ(second.At(40, 190), kRed8);

    feedB->SetEnabled(false);
    const Shot third = Frame("-third");
    EXPECT_EQ(third.At(130, 130), kWhite8) << "without its feed the image is its colour again";
}

TEST_F(UiPassDraws, SpritesAndTextsInAnyOrderAreOneDrawCall) {
    LoadBuiltAtlases();
    for (int i = 0; i < 4; ++i) {
        SceneObject* o = Element("Row " + std::to_string(i), {100, 200.0f + 400 * i}, {880, 300});
        AddImage(o, kWhite, "UI/ButtonNext");
        auto* text = Element("Label", {0, 0}, {880, 300}, o)->AddComponent<Text>();
        text->text = "Next " + std::to_string(i);
        text->fontSize = 120;
        text->color = kWhite;
    }
    const Shot frame = Frame();
    EXPECT_EQ(frame.uiDrawCalls, 1);
    EXPECT_GT(frame.uiQuads, 4 * 9);
}

TEST_F(UiPassDraws, APressedButtonIsDarkerAndSmallerWhileThePointerIsOverIt) {
    PixelCanvas();
    SceneObject* o = Element("Button", {40, 100}, {100, 100});
    AddImage(o, kWhite);
    o->AddComponent<Button>();
    const Shot normal = Frame(".normal");
    pointer.Set(true, {90, 150});
    e.Step(1.0f / 60);
    const Shot pressed = Frame(".pressed");
    EXPECT_LT(Brightness(pressed.At(90, 150)), Brightness(normal.At(90, 150)) - 100);
    // Smaller: the edge pixels show the background.
    EXPECT_EQ(normal.At(41, 150), kWhite8);
    EXPECT_EQ(pressed.At(41, 150), kBackground8);

    // Slid off the button while held: drawn as normal (a release there does not click).
    pointer.Set(true, {10, 10});
    e.Step(1.0f / 60);
    EXPECT_EQ(Frame(".slid-off").At(90, 150), kWhite8);
    pointer.Set(false, {10, 10});
    e.Step(1.0f / 60);
}

TEST_F(UiPassDraws, WithoutAtlasesImagesAreTheirColourAndTextsAreLeftOut) {
    PixelCanvas();
    AddImage(Element("Gauge", {20, 100}, {140, 40}), kRed, "UI/GaugeBaby");
    auto* text = Element("Label", {0, 200}, {180, 60})->AddComponent<Text>();
    text->text = "Next";
    text->fontSize = 40;
    text->color = kWhite;

    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / "brovik-ui-pass-no-atlases";
    std::filesystem::create_directories(empty);
    LogCapture log;
    EXPECT_FALSE(rig->LoadUiAtlases(empty, "sprites", "brovik-ui"));
    ASSERT_EQ(log.Count(LogLevel::Warning), 2)
        << testing::PrintToString(log.Texts(LogLevel::Warning));
    EXPECT_NE(log.Texts(LogLevel::Warning)[0].find("sprites"), std::string::npos);
    EXPECT_NE(log.Texts(LogLevel::Warning)[1].find("brovik-ui"), std::string::npos);
    const Shot first = Frame();
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(first.At(90, 120), kRed8);
    EXPECT_EQ(InkedPixels(first, 230), 0);
}

TEST_F(UiPassDraws, AnInterfaceDrawnBeforeAnyAtlasIsLoadedIsOneWarning) {
    PixelCanvas();
    AddImage(Element("Gauge", {20, 100}, {140, 40}), kRed, "UI/GaugeBaby");
    LogCapture log;
    const Shot first = Frame();
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1)
        << testing::PrintToString(log.Texts(LogLevel::Warning));
    EXPECT_EQ(first.At(90, 120), kRed8);
}

}  // namespace
}  // namespace engine
