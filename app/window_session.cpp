#include "app/window_session.hpp"

#include "app/game_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_report.hpp"
#include "app/play_session.hpp"
#include "app/replay_session.hpp"
#include "engine/bootstrap/frame_driver.hpp"
#include "engine/core/statics.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/render/renderer.hpp"
#include "engine/sdk/test_ad_overlay.hpp"
#include "tools/bot/bot.hpp"
#include "tools/bot/timeline.hpp"

namespace app {

namespace {

using Steady = std::chrono::steady_clock;

// The bot's finger speed is set for a 1080-pixel-wide screen; a window's is narrower.
bot::BotOptions BotFor(const engine::Input& input, bot::BotOptions options) {
    options.fingerSpeed *= input.ScreenWidth() / 1080.0f;
    return options;
}

// The splash draws only the interface: the world's models and textures load once its first
// frame is on screen, while the game scene is still being built behind it.
std::unique_ptr<engine::Renderer> MakeSplashRenderer(engine::Engine& e,
                                                     const WindowSessionOptions& options,
                                                     std::string& problem) {
    return MakeGameRenderer(
        e, options.contentDir, problem,
        {.report = options.startup, .atlases = options.atlases, .withWorld = false});
}

// The start-up hooks and the boot scene; false, said on `out`, when the scene does not load.
bool BootGame(engine::Engine& e, StartupReport* startup, std::ostream& out) {
    engine::RunStartupHooks();
    if (startup) startup->Mark("start-up hooks");
    if (e.SceneCount() > 0 && !e.LoadScene(0)) {
        out << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    if (startup) startup->Mark("boot scene");
    return true;
}

void SayWindow(engine::GpuSurface& window, const char* who, std::ostream& out) {
    out << "brovik: a " << window.Size().width << "x" << window.Size().height << " window on "
        << window.Describe() << "; " << who << "\n";
}

// The window as a playback sees it: the replay has the focus and the pointer, not the
// window, so its focus, iconify and pointer events are dropped (a click or a window put in
// front would otherwise change the run); closing it, Escape, F12 and resizing still work.
class PlaybackWindow : public engine::GpuSurface {
  public:
    explicit PlaybackWindow(engine::GpuSurface& window) : window_(window) {}
    engine::SurfaceSize Size() const override { return window_.Size(); }
    bool MakeCurrent() override { return window_.MakeCurrent(); }
    void Present() override { window_.Present(); }
    void PollEvents(std::vector<engine::SurfaceEvent>& out) override {
        const size_t from = out.size();
        window_.PollEvents(out);
        out.erase(
            std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                           [](const engine::SurfaceEvent& event) { return !Kept(event.kind); }),
            out.end());
    }

  private:
    static bool Kept(engine::SurfaceEventKind kind) {
        using Kind = engine::SurfaceEventKind;
        return kind == Kind::Resized || kind == Kind::CloseRequested || kind == Kind::KeyPressed;
    }

    engine::GpuSurface& window_;
};

// A playback's frames in the window: each one drawn and shown (at the display's pace), the
// replay's pointer as the engine's.
class WindowReplayFrames : public ReplayFrames {
  public:
    WindowReplayFrames(engine::Engine& e, engine::FrameDriver& frames,
                       std::function<void()> afterFirstFrame)
        : engine_(e), frames_(frames), afterFirstFrame_(std::move(afterFirstFrame)) {
        engine_.GetService<engine::Input>().SetSource(&pointer_);
    }
    ~WindowReplayFrames() override { engine_.GetService<engine::Input>().SetSource(nullptr); }
    WindowReplayFrames(const WindowReplayFrames&) = delete;
    WindowReplayFrames& operator=(const WindowReplayFrames&) = delete;

    engine::Engine& GetEngine() override { return engine_; }
    engine::ScriptedPointer& Pointer() override { return pointer_; }
    int64_t FramesRun() const override { return framesRun_; }

    bool RunFrame(float frameTime, const std::function<void()>& setUp) override {
        frames_.HandleEvents();
        if (frames_.QuitRequested()) return false;
        setUp();
        engine_.Step(frameTime);
        frames_.Draw();
        frames_.Present();
        if (++framesRun_ == 1) afterFirstFrame_();
        return true;
    }

  private:
    engine::Engine& engine_;
    engine::FrameDriver& frames_;
    std::function<void()> afterFirstFrame_;
    engine::ScriptedPointer pointer_;
    int64_t framesRun_ = 0;
};

bool PlayBackInWindow(engine::Engine& e, engine::GpuSurface& window,
                      const WindowSessionOptions& options, const engine::Replay& replay,
                      std::ostream& out) {
    std::string problem;
    std::unique_ptr<engine::Renderer> renderer = MakeSplashRenderer(e, options, problem);
    if (!renderer) return PrintFailure(out, problem);
    PlaybackWindow playbackWindow(window);
    engine::FrameDriver frames(
        e, playbackWindow, *renderer,
        {.mouseIsPointer = false, .screenshotDir = options.screenshotDir, .out = &out});
    WindowReplayFrames replayFrames(e, frames, [&] {
        LoadGameWorld(e, *renderer, options.contentDir);
        if (options.afterFirstFrame) options.afterFirstFrame();
    });
    PrepareReplayRun(e, replay);
    if (!BootGame(e, options.startup, out)) return false;
    SayWindow(window, "the replay plays back", out);
    return RunReplay(replayFrames, replay, out);
}

}  // namespace

bool RunWindowSession(engine::Engine& e, engine::GpuSurface& window,
                      const WindowSessionOptions& options, std::ostream& out) {
    if (options.replay) return PlayBackInWindow(e, window, options, *options.replay, out);
    std::string problem;
    std::unique_ptr<engine::Renderer> renderer = MakeSplashRenderer(e, options, problem);
    if (!renderer) return PrintFailure(out, problem);
    engine::FrameDriver frames(
        e, window, *renderer,
        {.mouseIsPointer = !options.bot, .screenshotDir = options.screenshotDir, .out = &out});
    engine::Input& input = e.GetService<engine::Input>();
    engine::ScriptedPointer finger;
    std::unique_ptr<bot::Bot> player;
    // The bot's finger is the pointer while this function runs, and no longer.
    struct FingerInUse {
        engine::Input& input;
        bool used;
        ~FingerInUse() {
            if (used) input.SetSource(nullptr);
        }
    } fingerInUse{input, options.bot};
    if (options.bot) {
        player = std::make_unique<bot::Bot>(finger, BotFor(input, options.botOptions));
        input.SetSource(&finger);
    }
    // The recorder sees every sample the frames take, the mouse's or the bot's.
    engine::PointerSource& inner = input.Source();
    engine::RecordingPointer tap(inner);
    input.SetSource(&tap);
    struct TapOut {
        engine::Input& input;
        engine::PointerSource& inner;
        ~TapOut() { input.SetSource(&inner); }
    } tapOut{input, inner};
    bot::Timeline timeline;
    TimelinePrinter printer(timeline, out);

    // The test network's ads over the game, so a player sees them.
    engine::InstallTestAdOverlay(e);
    if (!BootGame(e, options.startup, out)) return false;
    SayWindow(window, options.bot ? "the bot plays" : "the mouse is the finger", out);

    FrameTimes intervals, work;
    Steady::time_point last = Steady::now();
    bool firstFrame = true;
    double gameFrom = -1;  // real seconds when the title screen came up
    while (!frames.QuitRequested()) {
        const Steady::time_point now = Steady::now();
        const double since = std::chrono::duration<double>(now - last).count();
        last = now;
        if (player) player->BeforeFrame();
        const float frameTime = firstFrame ? 1.0f / 60.0f : static_cast<float>(since);
        if (!frames.RunFrame(frameTime)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // iconified
            continue;
        }
        if (options.recorder) {
            options.recorder->AfterFrame(frameTime, engine::Time::RealNow(), tap.Last(),
                                         input.HasFocus());
        }
        if (firstFrame) {
            if (options.startup) options.startup->PrintFirstFrame(out);
            LoadGameWorld(e, *renderer, options.contentDir);
            if (options.afterFirstFrame) options.afterFirstFrame();
        }
        if (!firstFrame) intervals.Add(since);
        firstFrame = false;
        work.Add(frames.LastWorkSeconds());
        timeline.Observe();
        printer.Flush();
        if (gameFrom < 0 && TitleWaits()) gameFrom = engine::Time::RealNow();
        if (gameFrom >= 0 && options.maxSeconds > 0 &&
            engine::Time::RealNow() - gameFrom >= options.maxSeconds) {
            out << "brovik: stopped after " << options.maxSeconds
                << " s of the game scene (--seconds)\n";
            break;
        }
    }
    out << "brovik: the window ran " << work.Count() << " frames\n";
    if (options.frameReport) PrintFrameReport(out, intervals, work, renderer->Stats());
    return true;
}

}  // namespace app
