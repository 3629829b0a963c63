/*
 * Runs the game without a display and saves pictures of it at chosen moments of game time.
 * RunScreenshotSession makes the surface, the renderer and the frame driver, boots the engine and
 * lets a bot's play session or the plain runner step it. Both hand over to
 * Photographer::AfterFrame, which draws and saves a picture when a moment is due and answers
 * whether more are wanted. Each saved picture adds its description to an array in memory, which is
 * written as JSON once the run is over.
 */
#include "app/screenshot_session.hpp"

#include "app/game_renderer.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "app/frame_report.hpp"
#include "app/play_session.hpp"
#include "engine/bootstrap/frame_driver.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/gpu/headless_surface.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_view.hpp"
#include "engine/render/renderer.hpp"
#include "engine/sdk/test_ad_overlay.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/video/video_player.hpp"

namespace app {

namespace {

using Json = nlohmann::json;

constexpr double kFrameSeconds = 1.0 / 60.0;

Json ToJson(engine::Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}

// Writes the matrix flat, column after column: a value lands at index column * 4 + row, so column
// 3, row 1 is entry 13.
Json ToJson(const engine::Mat4& m) {
    Json values = Json::array();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) values.push_back(m[column][row]);
    }
    return values;
}

std::string ShotName(double seconds) {
    char name[48];
    std::snprintf(name, sizeof name, "shot-%.2f.png", seconds);
    return name;
}

// An interface element's rectangle in a picture of `pictureHeight` rows whose game picture is
// `viewport` (GL's, from the bottom): [left, top, width, height] in pixels from the top-left.
Json PictureRect(const engine::SceneObject& object, const engine::PixelRect& viewport,
                 int pictureHeight) {
    const engine::Canvas* canvas = object.GetComponentInParent<engine::Canvas>();
    const engine::RectTransform* rt = object.GetComponent<engine::RectTransform>();
    if (!canvas || !rt) return nullptr;
    const engine::Vec2 screen(viewport.width, viewport.height);
    const engine::UiRect rect = rt->RectInCanvas(canvas->Size(screen));
    const engine::Vec2 min = canvas->CanvasToScreen(rect.min, screen);
    const engine::Vec2 max = canvas->CanvasToScreen(rect.max, screen);
    // Flips GL's upward rows to rows counted down from the picture's top: the strip above the
    // viewport, plus the element's distance from the viewport's top. With 960 rows, a viewport at
    // y 100 of height 760 and max.y 700, it is 100 + 60 = 160.
    const float top = static_cast<float>(pictureHeight - viewport.y - viewport.height) +
                      (static_cast<float>(viewport.height) - max.y);
    return Json::array({viewport.x + min.x, top, max.x - min.x, max.y - min.y});
}

void ListObjects(const engine::SceneObject& object, const std::vector<std::string>& beginnings,
                 const engine::PixelRect& viewport, int pictureHeight, Json& out) {
    // Returning here skips the children too, so nothing below an inactive object is listed.
    if (!object.ActiveInHierarchy()) return;
    for (const std::string& beginning : beginnings) {
        if (!object.Name().starts_with(beginning)) continue;
        Json entry = {{"path", object.Path()},
                      {"position", ToJson(object.Position())},
                      {"scale", ToJson(object.LossyScale())}};
        if (Json rect = PictureRect(object, viewport, pictureHeight); !rect.is_null())
            entry["rect"] = std::move(rect);
        if (const auto* image = object.GetComponent<engine::Image>())
            entry["fillAmount"] = image->FillAmount();
        if (const auto* player = object.GetComponent<engine::VideoPlayer>();
            player && player->FrameIndex() >= 0)
            entry["video"] = {{"clip", player->clip}, {"frame", player->FrameIndex()}};
        out.push_back(std::move(entry));
        // One match is enough: with the beginnings "Level" and "Level Text", an object named Level
        // Text would otherwise be listed twice. The children are still visited below.
        break;
    }
    for (const engine::SceneObject* child : object.Children())
        ListObjects(*child, beginnings, viewport, pictureHeight, out);
}

// Takes the pictures whose moment has come, after each frame.
class Photographer {
  public:
    Photographer(engine::Engine& e, engine::FrameDriver& frames, const ScreenshotOptions& options,
                 std::ostream& out)
        : e_(e), frames_(frames), options_(options), out_(out) {}

    // False once every picture is taken or one failed.
    bool AfterFrame() {
        // A loop, because one frame can reach several moments: at 60 frames a second 3.005 and
        // 3.01 both come due at 3.0167. Only the next moment is looked at, so the times must
        // ascend; the tolerance keeps a rounding error in the clock from putting a picture off by
        // a frame.
        while (next_ < options_.times.size() &&
               engine::Time::Now() >= options_.times[next_] - engine::kTimeEpsilon) {
            if (!Shoot(options_.times[next_])) {
                failed_ = true;
                return false;
            }
            ++next_;
        }
        return next_ < options_.times.size();
    }

    bool AllTaken() const { return !failed_ && next_ == options_.times.size(); }
    size_t Taken() const { return next_; }
    const FrameTimes& Work() const { return work_; }

    bool WriteList(std::string& error) const {
        const std::filesystem::path file = options_.dir / "shots.json";
        std::ofstream stream(file);
        stream << Json{{"shots", shots_}}.dump(2) << "\n";
        if (stream.good()) return true;
        error = "cannot write " + file.string();
        return false;
    }

  private:
    bool Shoot(double at) {
        // The clock covers the draw alone, so encoding and writing the PNG stays out of the frame
        // report.
        const auto started = std::chrono::steady_clock::now();
        const bool drawn = frames_.Draw();
        work_.Add(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        const std::string name = ShotName(at);
        std::string error;
        // SaveFrame is not tried after a failed draw, so `error` is empty then and the message
        // uses a fixed text instead.
        if (!drawn || !frames_.SaveFrame(options_.dir / name, error)) {
            out_ << "brovik: the picture at " << at << " s failed: "
                 << (drawn ? error : "the frame did not draw (see the error above)") << "\n";
            return false;
        }
        shots_.push_back(Describe(name, at));
        out_ << Stamp(engine::Time::Now()) << "screenshot " << (options_.dir / name).string()
             << "\n";
        return true;
    }

    // Called after the draw, so the draw calls are those of this picture. `at` is the moment asked
    // for and `time` the frame's own: at a steady 60 a second, 12.51 is reached by frame 751, at
    // 12.5167 s.
    Json Describe(const std::string& name, double at) const {
        const engine::PixelRect v = frames_.Viewport();
        Json shot = {{"file", name},
                     {"at", at},
                     {"time", engine::Time::Now()},
                     {"frame", engine::Time::FrameCount()},
                     {"size", {options_.size.width, options_.size.height}},
                     {"viewport", {v.x, v.y, v.width, v.height}},
                     {"drawCalls", frames_.GetRenderer().Stats().drawCalls}};
        if (const engine::Camera* camera = e_.FindComponent<engine::Camera>()) {
            const engine::CameraView view = engine::MakeCameraView(*camera, v.width, v.height);
            shot["camera"] = {{"position", ToJson(view.position)},
                              {"forward", ToJson(view.forward)},
                              {"fieldOfView", view.fieldOfView},
                              {"viewProjection", ToJson(view.viewProjection)}};
        }
        // The player ant, as the scene names it.
        if (const engine::SceneObject* player = e_.FindObject("Player")) {
            shot["player"] = ToJson(player->Position());
        }
        if (!options_.objects.empty()) {
            Json objects = Json::array();
            for (const engine::Scene* scene : {&e_.ActiveScene(), &e_.SurvivingScene()}) {
                for (const engine::SceneObject* root : scene->Roots())
                    ListObjects(*root, options_.objects, v, options_.size.height, objects);
            }
            shot["objects"] = std::move(objects);
        }
        return shot;
    }

    engine::Engine& e_;
    engine::FrameDriver& frames_;
    const ScreenshotOptions& options_;
    std::ostream& out_;
    // Index of the next moment and, since it moves on only after a saved picture, also the count
    // of those taken.
    size_t next_ = 0;
    bool failed_ = false;
    Json shots_ = Json::array();
    FrameTimes work_;
};

}  // namespace

bool RunScreenshotSession(engine::HeadlessRunner& runner, const ScreenshotOptions& options,
                          std::ostream& out) {
    std::error_code error;
    std::filesystem::create_directories(options.dir, error);
    if (error) {
        out << "brovik: cannot make the screenshot folder " << options.dir.string() << ": "
            << error.message() << "\n";
        return false;
    }
    // The surface, renderer, driver and photographer are made in the order they depend on each
    // other. As locals they go in reverse, so the renderer is destroyed while the surface still
    // exists.
    engine::SurfaceResult surface = engine::CreateHeadlessSurface(options.size);
    if (!surface) {
        out << "brovik: no offscreen GL surface for the screenshots: " << surface.message << "\n";
        return false;
    }
    engine::Engine& e = runner.GetEngine();
    std::string problem;
    std::unique_ptr<engine::Renderer> renderer = MakeGameRenderer(e, options.contentDir, problem);
    if (!renderer) return PrintFailure(out, problem);
    // The headless runner's scripted finger stays the pointer; the game's screen is the
    // viewport, as in a window of this size.
    engine::FrameDriver frames(e, *surface.surface, *renderer, {.mouseIsPointer = false});
    Photographer photographer(e, frames, options, out);
    out << "brovik: screenshots at " << options.size.width << "x" << options.size.height << " on "
        << surface.surface->Describe() << "\n";

    // The test network's ads over the game, in the pictures as in a window.
    engine::InstallTestAdOverlay(e);
    if (!runner.Boot()) {
        out << "brovik: the boot scene could not be loaded (see the error above)\n";
        return false;
    }
    if (options.bot) {
        PlaySessionOptions play{.stages = 100000, .maxSeconds = options.maxSeconds};
        play.bot = BotOptionsFor(options.careless, options.player, options.seed);
        // Scales the finger to the viewport's width, with 1080 pixels as factor 1: a viewport 540
        // wide halves the speed, so a swipe crosses the same share of the screen.
        play.bot.fingerSpeed *= static_cast<float>(frames.Viewport().width) / 1080.0f;
        play.afterFrame = [&] { return photographer.AfterFrame(); };
        // A failed play session ends things here only when it left no picture; otherwise the list
        // is still written and the check for all pictures below decides the result.
        if (!RunPlaySession(runner, play, out) && photographer.Taken() == 0) return false;
    } else {
        // The limit ends the run if game time does not reach the last moment. It allows one second
        // more, so 12.5 gives 13.5 * 60 = 810 frames; back() needs at least one moment.
        const int frameCap =
            static_cast<int>(std::ceil((options.times.back() + 1) / kFrameSeconds));
        runner.RunUntil([&] { return !photographer.AfterFrame(); }, frameCap);
    }
    // Written before the check for missing pictures, so an early end still leaves a list of those
    // that were saved.
    if (std::string why; !photographer.WriteList(why)) {
        out << "brovik: " << why << "\n";
        return false;
    }
    if (options.frameReport) PrintFrameReport(out, {}, photographer.Work(), renderer->Stats());
    if (!photographer.AllTaken()) {
        // Some moment is left here, so the count taken is also a valid index, that of the first
        // one missing.
        out << "brovik: only " << photographer.Taken() << " of " << options.times.size()
            << " screenshots were taken: the run ended before "
            << options.times[photographer.Taken()] << " s of game time\n";
        return false;
    }
    return true;
}

}  // namespace app
