/*
 * Runs the game scene without a window: it writes a scene and ad files to a temp directory, starts
 * an engine over test doubles and steps it in fixed frames. The constructor gets as far as
 * registering the scene; Load then writes the stored settings, loads the scene and hooks the event
 * hub, so object lookups and raise counts need a Load that returned true. The finger methods queue
 * pointer frames and step the engine as many times, which keeps the queue and the clock together.
 * Relaunch replaces the engine and the log but keeps the temp directory, which carries the
 * settings over.
 */
#include "tests/game/support/run_scene.hpp"

#include <stdexcept>
#include <utility>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/math/random.hpp"
#include "engine/math/rotation.hpp"
#include "engine/platform/wall_clock.hpp"
#include "engine/render/material_library.hpp"
#include "engine/scene/scene_file.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_events.hpp"
#include "game/run/player_controller.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/stage_manager.hpp"
#include "game/ui/ui_manager.hpp"

namespace game_test {

namespace {

// A fixed calendar instant, so that the retention day and reminders do not follow the clock.
constexpr int64_t kWallClockMillis = 1717243200000;  // 2024-06-01 12:00 UTC
// Given to the shared generator at every engine start, so a relaunch begins the same random
// sequence as the first launch.
constexpr uint64_t kSeed = 20240601;

// Each name needs a branch in SignalOf, because AttachRecorders uses the pointer it returns
// without a null check.
constexpr const char* kSignals[] = {"startMove", "giantLevel", "resetStage", "nextStage",
                                    "parentDeath"};

engine::Signal* SignalOf(EventManager& hub, const std::string& name) {
    if (name == "startMove") return &hub.startMove;
    if (name == "giantLevel") return &hub.giantLevel;
    if (name == "resetStage") return &hub.resetStage;
    if (name == "nextStage") return &hub.nextStage;
    if (name == "parentDeath") return &hub.parentDeath;
    return nullptr;
}

// Looks at each child's own flag, so the answer does not depend on the container being shown.
// Flags off, on, off give 1; off, on, on give -1 at the second hit, the same as for none.
int OnlyActiveChild(const engine::SceneObject& container) {
    int found = -1;
    for (int i = 0; i < container.ChildCount(); ++i) {
        if (!container.Child(i)->ActiveSelf()) continue;
        if (found != -1) return -1;
        found = i;
    }
    return found;
}

}  // namespace

RunScene::RunScene(SceneOptions options, engine::TestAdNetworkSettings ads)
    : options_(std::move(options)), adSettings_(std::move(ads)) {
    engine::Log::SetStderrEnabled(false);
    RegisterTypes();
    // Both sets of files must be on disk and sceneFile_ set before StartEngine, which hands their
    // paths to the engine.
    WriteAdsFiles(temp_);
    sceneFile_ = temp_.Write("content/scenes/game.json", BuildSceneJson(options_).dump(1));
    StartEngine();
}

RunScene::~RunScene() {
    // The engine goes first, while the log capture is still in place for whatever it logs on its
    // way out.
    engine_.reset();
    log_.reset();
    engine::Log::SetStderrEnabled(true);
}

void RunScene::StartEngine() {
    log_ = std::make_unique<engine::LogCapture>();
    engine_ = std::make_unique<engine::Engine>();
    InstallServices();
    engine::Input& input = engine_->GetService<engine::Input>();
    input.SetScreenSize(kScreenWidth, kScreenHeight);
    // Input belongs to the engine, so every new engine has to be given the pointer again.
    input.SetSource(&pointer_);
    engine_->AddScene("game", engine::MakeFileSceneBuilder(sceneFile_));
}

void RunScene::InstallServices() {
    engine::Engine& e = *engine_;
    e.GetService<engine::Settings>().UseFile(temp_.Path() / "settings.json");
    UseAdsFiles(e, temp_.Path());
    engine::WallClock::Get(e).SetUtcNowForTests(kWallClockMillis);
    engine::SharedRandom().Seed(kSeed);

    InstallOfflineDevice(e);
    // These pointers are taken again for each engine, so a reference got from Ads or Analytics
    // before a Relaunch belongs to the old one.
    ads_ = &Install<engine::AdMediation, engine::LocalTestAdNetwork>(e, adSettings_);
    analytics_ = &Install<engine::Analytics, engine::RecordingAnalytics>(e);
    haptics_ = &Install<engine::Haptics, engine::RecordingHaptics>(e);
    Install<engine::Notifications, engine::RecordingNotifications>(e);
    review_ = &Install<engine::StoreReview, engine::ScriptedStoreReview>(e);
    Install<engine::RemoteSettings, engine::ScriptedRemoteSettings>(e);

    // The shared materials the scene names; the three world materials and the ants' one carry
    // the emission colour the themes and fever set.
    auto& materials = e.GetService<engine::MaterialLibrary>();
    for (const char* name :
         {names::kAntMaterial, names::kMainMaterial, names::kPlaneMaterial, names::kSideMaterial}) {
        materials.Define(name).SetColor("_EmissionColor", {0, 0, 0, 1});
    }
    materials.Define(names::kRoadMaterial).mainTextureScale = {1, 1500};
    for (int k = 0; k < 3; ++k) materials.Define(names::SkyMaterial(k));
}

void RunScene::Store(const std::string& key, int value) {
    stored_[key] = value;
}

bool RunScene::Load() {
    engine::SettingsStore& store = Settings();
    for (const auto& [key, value] : stored_) store.SetInt(key, value);
    // Written before the scene loads, so components that read settings as they are created find
    // these values.
    store.Flush();

    loadError_.clear();
    // Marks where the log stands, so LoadError holds the lines of this load and none from engine
    // start.
    const size_t logBefore = log_->Lines().size();
    if (!engine_->LoadScene(0)) {
        for (size_t i = logBefore; i < log_->Lines().size(); ++i) {
            loadError_ += log_->Lines()[i].text + "\n";
        }
        if (loadError_.empty()) loadError_ = "the scene did not load";
        return false;
    }
    if (!EventManager::instance) {
        loadError_ = "no EventManager registered itself as the hub at creation";
        return false;
    }
    // Hooked only after loading, so raises made during the load are not recorded.
    AttachRecorders();
    return true;
}

bool RunScene::Relaunch(bool quit) {
    if (quit) engine_->SendQuit();
    engine::Input& input = engine_->GetService<engine::Input>();
    input.SetSource(nullptr);
    pointer_.Clear();
    engine_.reset();
    // Without this, Load would write the values of Store again over what the last run saved.
    stored_.clear();
    StartEngine();
    return Load();
}

void RunScene::AttachRecorders() {
    raises_.clear();
    EventManager& hub = *EventManager::instance;
    for (const char* name : kSignals) {
        const std::string signal = name;
        SignalOf(hub, signal)
            ->Add(
                [this, signal] {
                    // Recorded before the extra listeners run, so one that asks for RaiseCount
                    // finds this raise counted. They are looked up at each raise, so OnRaise works
                    // before or after Load and its listeners outlast a Relaunch.
                    raises_.push_back({signal, Frame()});
                    auto [first, last] = extraListeners_.equal_range(signal);
                    for (auto it = first; it != last; ++it) it->second();
                },
                nullptr);
    }
}

void RunScene::OnRaise(const std::string& signal, std::function<void()> listener) {
    extraListeners_.emplace(signal, std::move(listener));
}

// ---- time ---------------------------------------------------------------------------------

void RunScene::Frames(int count) {
    for (int i = 0; i < count; ++i) engine_->Step(kFrame);
}

bool RunScene::RunUntil(const std::function<bool()>& holds, int maxFrames) {
    if (holds()) return true;
    for (int i = 0; i < maxFrames; ++i) {
        engine_->Step(kFrame);
        if (holds()) return true;
    }
    return false;
}

int64_t RunScene::Frame() const {
    return engine_->clock().frame;
}

// ---- the finger ---------------------------------------------------------------------------

void RunScene::Press(engine::Vec2 at) {
    pointer_.Press(at);
    Frames(1);
}

void RunScene::Hold(int frames) {
    pointer_.Hold(frames);
    Frames(frames);
}

void RunScene::DragTo(float x, int frames) {
    pointer_.DragTo({x, pointer_.EndState().position.y}, frames);
    Frames(frames);
}

void RunScene::MoveTo(float x) {
    pointer_.MoveTo({x, pointer_.EndState().position.y});
    Frames(1);
}

void RunScene::Release() {
    pointer_.Release();
    Frames(1);
}

void RunScene::Tap(engine::Vec2 at) {
    // A press on a finger already down would be no new touch, so it is lifted first; the tap then
    // takes three frames, not two.
    if (pointer_.EndState().pressed) Release();
    Press(at);
    Release();
}

bool RunScene::ClickButton(const std::string& path) {
    const int before = pointer_.Pending();
    if (!engine_->GetService<engine::UiEvents>().ClickButton(path)) return false;
    // Runs just the frames the click queued: 0 pending before and 2 after gives two steps.
    Frames(pointer_.Pending() - before);
    return true;
}

// ---- the scene ----------------------------------------------------------------------------

engine::SceneObject& RunScene::Object(const std::string& path) const {
    engine::SceneObject* o = engine_->FindObject(path);
    if (!o) Missing(path, "object");
    return *o;
}

void RunScene::Missing(const std::string& path, const char* what) const {
    throw std::runtime_error("the run scene has no " + std::string(what) + " at " + path);
}

PlayerController& RunScene::Player() const {
    return Get<PlayerController>(paths::kPlayer);
}

UIManager& RunScene::Hud() const {
    return Get<UIManager>(paths::kCanvas);
}

std::string RunScene::Text(const std::string& path) const {
    return Get<engine::Text>(path).text;
}

float RunScene::Fill(const std::string& path) const {
    return Get<engine::Image>(path).FillAmount();
}

float RunScene::Yaw() const {
    const engine::Vec3 euler = engine::QuatToEuler(Object(paths::kModelPivot).LocalRotation());
    // Brings the angle to the signed range: 350 degrees comes back as -10.
    return engine::DeltaAngle(0, euler.y);
}

int RunScene::ActiveFoodLayout() const {
    return OnlyActiveChild(Object(paths::kFoodManager));
}

int RunScene::ActiveObstacleLayout() const {
    return OnlyActiveChild(Object(paths::kObstacleManager));
}

int RunScene::AppliedTheme() const {
    const engine::Material* main =
        engine_->GetService<engine::MaterialLibrary>().Find(names::kMainMaterial);
    if (!main) return -1;
    // Themes are one byte step apart, with 10, 11 and 12 in the main colour, so the comparison is
    // made in bytes, not floats.
    const engine::Rgba8 colour = engine::Rgba8::FromFloat(main->color);
    for (int k = 0; k < 3; ++k) {
        if (colour == ThemeColours(k).main) return k;
    }
    return -1;
}

// ---- services -----------------------------------------------------------------------------

engine::SettingsStore& RunScene::Settings() const {
    return engine_->GetService<engine::Settings>().store();
}

int RunScene::StoredOnDisk(const std::string& key, int def) const {
    // A store of its own reads the file, since the engine's may hold values not yet flushed.
    engine::SettingsStore probe(temp_.Path() / "settings.json");
    probe.Load();
    return probe.GetInt(key, def);
}

int RunScene::EventCount(const std::string& name) const {
    int n = 0;
    for (const auto& event : analytics_->events) n += event.name == name;
    return n;
}

int RunScene::RaiseCount(const std::string& signal) const {
    int n = 0;
    for (const SignalRaise& r : raises_) n += r.signal == signal;
    return n;
}

int64_t RunScene::LastRaise(const std::string& signal) const {
    for (auto it = raises_.rbegin(); it != raises_.rend(); ++it) {
        if (it->signal == signal) return it->frame;
    }
    return -1;
}

bool RunScene::ClearStageAndNext() {
    if (!StageManager::instance || !UIManager::instance) return false;
    StageManager::instance->UpStageLevel();
    // The next button starts inactive in the scene file, so OnClearUI has to run before the click.
    UIManager::instance->OnClearUI();
    return ClickButton(paths::kNextButton);
}

}  // namespace game_test
