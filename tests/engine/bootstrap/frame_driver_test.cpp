// The frame driver on a real offscreen GL surface, with the window's events scripted: what
// each event does to the engine, and the letterboxed picture.

#include "engine/bootstrap/frame_driver.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/input/input.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/settings/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace engine {
namespace {

// An offscreen surface whose "window" sends the events a test queues.
class ScriptedWindow final : public GpuSurface {
  public:
    // Only a reference is kept, so the real surface has to outlive this one.
    explicit ScriptedWindow(GpuSurface& real) : real_(real) {}
    SurfaceSize Size() const override { return real_.Size(); }
    bool MakeCurrent() override { return real_.MakeCurrent(); }
    // Counts the call and does not pass it on, so the real surface is never presented and the
    // picture test reads its pixels directly.
    void Present() override { ++presents; }
    // Appends the queued events in the order they were sent and then empties the queue, so each
    // one reaches a single poll and later frames see no repeats.
    void PollEvents(std::vector<SurfaceEvent>& out) override {
        out.insert(out.end(), queued.begin(), queued.end());
        queued.clear();
    }

    std::vector<SurfaceEvent> queued;
    int presents = 0;

  private:
    GpuSurface& real_;
};

// 800x600: the 9:16 viewport is 337x600, 231 pixels in from the left.
constexpr SurfaceSize kWindow{800, 600};

class FrameDriverTest : public ::testing::Test {
  protected:
    // The order matters: the renderer needs the GL context that comes with the surface, and the
    // driver is built last because it is handed the engine, the window and the renderer.
    void SetUp() override {
        made = CreateHeadlessSurface(kWindow);
        ASSERT_TRUE(made.surface) << made.message;
        window = std::make_unique<ScriptedWindow>(*made.surface);
        std::string error;
        renderer = Renderer::Create(error);
        ASSERT_TRUE(renderer) << error;
        Camera* camera = e.CreateObject("Camera")->AddComponent<Camera>();
        camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
        // Keeps the settings file in the temporary folder, which is where the focus test looks for
        // it after the save.
        e.GetService<Settings>().UseFile(folder.Path() / "settings.json");
        frames = std::make_unique<FrameDriver>(
            e, *window, *renderer, FrameDriverOptions{.screenshotDir = folder.Path(), .out = &out});
    }
    void Send(SurfaceEvent event) { window->queued.push_back(event); }

    // Members are destroyed in reverse order, so the renderer goes before the surface it was
    // created on, and the folder goes last, after the engine whose settings file lies in it.
    engine::testing::TempDir folder;
    SurfaceResult made;
    std::unique_ptr<ScriptedWindow> window;
    Engine e;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<FrameDriver> frames;
    std::ostringstream out;
};

TEST_F(FrameDriverTest, TheGameDrawsIntoACentredNineBySixteenViewportWithBlackBars) {
    ASSERT_TRUE(frames->RunFrame(1.0f / 60.0f));
    // 600 * 9 / 16 is 337.5, cut to 337 whole pixels; the rest, 800 - 337 = 463, is halved to
    // 231.5 and cut to 231. The right bar therefore starts at 231 + 337 = 568, and is one pixel
    // wider than the left one.
    EXPECT_EQ(frames->Viewport(), (PixelRect{231, 0, 337, 600}));
    const Input& input = e.GetService<Input>();
    EXPECT_EQ(input.ScreenSize(), Vec2(337, 600));
    const PixelImage picture = made.surface->ReadPixels();
    EXPECT_EQ(picture.At(100, 300), (Rgba8{0, 0, 0, 255}));  // the left bar
    EXPECT_EQ(picture.At(700, 300), (Rgba8{0, 0, 0, 255}));  // the right bar
    const Rgba8 middle = picture.At(400, 300);
    // 0.6 * 255 is 153; the tolerance of 2 leaves room for rounding on the way through the GPU.
    EXPECT_NEAR(middle.b, 153, 2);  // the camera's background
    EXPECT_EQ(window->presents, 1);
}

// A browser on a phone taller than 9:16 fills its screen with the game when asked; a surface
// wider than 9:16 keeps its bars.
TEST(FrameDriverFill, ATallerSurfaceIsFilledWholeAndAWiderOneKeepsItsBars) {
    struct Case {
        SurfaceSize size;
        PixelRect viewport;
    };
    // At 360 wide, 9:16 is 640 tall, so the 780 tall phone would have 140 rows left for bars; with
    // fillTallerSurfaces the viewport takes them too. The 800x600 surface gives the same rectangle
    // as without the option.
    const Case cases[] = {{{360, 780}, {0, 0, 360, 780}},  // 9:19.5, a tall phone
                          {{360, 640}, {0, 0, 360, 640}},  // exactly 9:16
                          {{800, 600}, {231, 0, 337, 600}}};
    for (const Case& c : cases) {
        SurfaceResult surface = CreateHeadlessSurface(c.size);
        ASSERT_TRUE(surface.surface) << surface.message;
        std::string error;
        std::unique_ptr<Renderer> renderer = Renderer::Create(error);
        ASSERT_TRUE(renderer) << error;
        Engine e;
        e.CreateObject("Camera")->AddComponent<Camera>();
        FrameDriver frames(e, *surface.surface, *renderer, {.fillTallerSurfaces = true});
        ASSERT_TRUE(frames.RunFrame(1.0f / 60.0f));
        EXPECT_EQ(frames.Viewport(), c.viewport) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(e.GetService<Input>().ScreenSize(), Vec2(c.viewport.width, c.viewport.height));
    }
}

// An event sent here is only queued; it takes effect when the next RunFrame polls the window, so
// each check follows a frame.
TEST_F(FrameDriverTest, TheMouseIsTheFingerInTheViewport) {
    Send({SurfaceEventKind::PointerPressed, {}, {400, 300}});
    frames->RunFrame(1.0f / 60.0f);
    const Input& input = e.GetService<Input>();
    EXPECT_TRUE(input.PointerDown());
    // Window x 400 less the left bar of 231 is 169. The viewport has the full height of the
    // window, so y needs no offset.
    EXPECT_EQ(input.PointerPosition(), Vec2(169, 300));
    Send({SurfaceEventKind::PointerReleased, {}, {400, 300}});
    frames->RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(input.PointerUp());
}

TEST_F(FrameDriverTest, FocusAndIconifyReachTheEngineAndAnIconifiedWindowRunsNoFrame) {
    Input& input = e.GetService<Input>();
    // Puts a value in the store before the focus goes, so that there is something to save.
    e.GetService<Settings>().store().SetInt("probe", 1);
    Send({SurfaceEventKind::FocusLost});
    frames->RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(input.HasFocus());
    // Losing focus saves the settings, as on a phone sent to the background.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "settings.json"));
    Send({SurfaceEventKind::FocusGained});
    frames->RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(input.HasFocus());

    // The iconified call still handles its event, as the lost focus shows, but returns false
    // without stepping the engine, so the frame number stands still. After Restored a single call
    // moves it on by exactly one: no frames are made up for the time away.
    const int64_t frame = e.clock().frame;
    Send({SurfaceEventKind::Iconified});
    EXPECT_FALSE(frames->RunFrame(1.0f / 60.0f));
    EXPECT_FALSE(input.HasFocus());
    EXPECT_EQ(e.clock().frame, frame);
    Send({SurfaceEventKind::Restored});
    EXPECT_TRUE(frames->RunFrame(1.0f / 60.0f));
    EXPECT_TRUE(input.HasFocus());
    EXPECT_EQ(e.clock().frame, frame + 1);
}

TEST_F(FrameDriverTest, TheCloseButtonAndEscapeAskToQuit) {
    for (SurfaceEvent event :
         {SurfaceEvent{SurfaceEventKind::CloseRequested},
          SurfaceEvent{SurfaceEventKind::KeyPressed, {}, {}, SurfaceKey::Escape}}) {
        // Each event gets its own driver, so the Escape case can't pass on the quit request left
        // by the close button. The fixture's driver is not run here and so doesn't take the event
        // from the shared window.
        FrameDriver fresh(e, *window, *renderer);
        Send(event);
        EXPECT_FALSE(fresh.RunFrame(1.0f / 60.0f));
        // RunFrame also returns false for an iconified window, so the quit request is checked by
        // itself.
        EXPECT_TRUE(fresh.QuitRequested());
    }
}

// Each key press is saved by the same RunFrame call that polls it. The second press must get the
// next number and leave the first picture in place.
TEST_F(FrameDriverTest, F12SavesTheNextFrameAsANumberedPng) {
    Send({SurfaceEventKind::KeyPressed, {}, {}, SurfaceKey::F12});
    frames->RunFrame(1.0f / 60.0f);
    Send({SurfaceEventKind::KeyPressed, {}, {}, SurfaceKey::F12});
    frames->RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "screenshot-001.png"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "screenshot-002.png"));
    EXPECT_NE(
        out.str().find("screenshot saved to " + (folder.Path() / "screenshot-002.png").string()),
        std::string::npos)
        << out.str();
}

}  // namespace
}  // namespace engine
