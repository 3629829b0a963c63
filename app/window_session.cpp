#include "app/window_session.hpp"

#include "app/game_renderer.hpp"

#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "app/frame_report.hpp"
#include "app/play_session.hpp"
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

}  // namespace

bool RunWindowSession(engine::Engine& e, engine::GpuSurface& window,
                      const WindowSessionOptions& options, std::ostream& out) {
    std::string problem;
    std::unique_ptr<engine::Renderer> renderer =
        // The splash draws only the interface: the world's models and textures load once its
        // first frame is on screen, while the game scene is still being built behind it.
        MakeGameRenderer(
            e, options.contentDir, problem,
            {.report = options.startup, .atlases = options.atlases, .withWorld = false});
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
    engine::RunStartupHooks();
    if (options.startup) options.startup->Mark("start-up hooks");
    if (e.SceneCount() > 0 && !e.LoadScene(0)) {
        out << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    if (options.startup) options.startup->Mark("boot scene");
    out << "brovik: a " << window.Size().width << "x" << window.Size().height << " window on "
        << window.Describe() << (options.bot ? "; the bot plays" : "; the mouse is the finger")
        << "\n";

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
