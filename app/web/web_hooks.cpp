// The page's test hook: Module.brovikState() (pre.js) parses what brovik_state() writes, so
// browser tests can see what the game shows without reading pixels blindly: the player's
// projected position on the canvas, the stage, the followers, the frame times, the storage.

#include <emscripten/emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/play_session.hpp"
#include "app/web/web_hooks.hpp"
#include "app/web/web_storage.hpp"
#include "engine/core/time.hpp"
#include "engine/render/camera.hpp"
#include "game/followers/baby_ant.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/stage_manager.hpp"

namespace app {

namespace {

using Json = nlohmann::json;

Json Percentiles(const FrameTimes& times) {
    return {{"count", times.Count()},
            {"p50", times.PercentileMs(50)},
            {"p95", times.PercentileMs(95)},
            {"p99", times.PercentileMs(99)}};
}

// Where the player ant is drawn, in drawing-buffer pixels from the canvas's top-left corner.
Json PlayerOnCanvas(engine::Engine& e, const engine::FrameDriver& frames, int canvasHeight) {
    const engine::SceneObject* player = e.FindObject("Player");
    const engine::Camera* camera = e.FindComponent<engine::Camera>();
    // The position is null while there is no player or no camera to project it with.
    if (!player || !camera) return nullptr;
    const engine::PixelRect v = frames.Viewport();
    const engine::CameraView view = engine::MakeCameraView(*camera, v.width, v.height);
    const engine::Vec3 p = player->Position();
    const glm::vec4 clip = view.viewProjection * glm::vec4(p.x, p.y, p.z, 1.0f);
    // A point level with the camera or behind it has a w of 0 or less; dividing by that would fail
    // or mirror the point into the view.
    if (clip.w <= 0) return nullptr;
    // Takes -1 to 1 across the viewport to pixels: 0.5 in a viewport 540 wide at x 0 gives 0.75 *
    // 540 = 405. A player outside the view gets values beyond the viewport's edges.
    const float x = v.x + (clip.x / clip.w * 0.5f + 0.5f) * v.width;
    const float yUp = v.y + (clip.y / clip.w * 0.5f + 0.5f) * v.height;
    // GL counts rows from the bottom and the page from the top: in a canvas 960 high, a yUp of 720
    // becomes 240.
    return {{"world", {p.x, p.y, p.z}}, {"canvas", {x, canvasHeight - yUp}}};
}

Json Describe(const WebHookView& view) {
    engine::Engine& e = *view.engine;
    const engine::FrameDriver& frames = *view.frames;
    const engine::PixelRect v = frames.Viewport();
    const WebStorageCounts storage = WebStorageState();
    // The scene name is empty while no scene is loaded, and a null resolution counts as no
    // changes. The view's other pointers are read directly and must be set.
    Json state = {
        {"scene", e.SceneCount() > 0 ? e.ActiveScene().Name() : ""},
        {"frame", engine::Time::FrameCount()},
        {"time", engine::Time::Now()},
        {"hidden", view.hidden},
        {"titleWaits", TitleWaits()},
        {"followers", BabyAnt::liveCnt.Get()},
        {"viewport", {v.x, v.y, v.width, v.height}},
        {"canvas", {view.surface->Size().width, view.surface->Size().height}},
        {"drawCalls", view.frames->GetRenderer().Stats().drawCalls},
        {"world",
         {{"scale", view.frames->GetRenderer().WorldScale()},
          {"changes", view.resolution ? view.resolution->Changes() : 0}}},
        {"intervals", Percentiles(*view.intervals)},
        {"work", Percentiles(*view.work)},
        {"storage",
         {{"synced", storage.synced}, {"failed", storage.failed}, {"running", storage.running}}}};
    // The stage and ant keys appear only while their object exists, so a reader has to allow for
    // their absence.
    if (const StageManager* stages = StageManager::instance.Get()) {
        state["stage"] = stages->GetFBStageLevel();
        state["layout"] = stages->GetStageLevel();
    }
    if (const PlayerController* player = PlayerController::instance.Get()) {
        state["antLevel"] = player->GetAntLevel();
        state["alive"] = player->isLive;
    }
    state["player"] = PlayerOnCanvas(e, frames, view.surface->Size().height);
    return state;
}

}  // namespace

}  // namespace app

extern "C" EMSCRIPTEN_KEEPALIVE const char* brovik_state() {
    // Static, so the text outlives the call: the returned pointer stays good until the next call
    // replaces the text. The caller has to copy it before then and must not free it.
    static std::string text;
    const app::WebHookView* view = app::CurrentWebApp();
    // With no current app the text is JSON's null, which still parses.
    text = view ? app::Describe(*view).dump() : "null";
    return text.c_str();
}
