#pragma once
// A headless game scene for whole-run scenarios: a real engine with every service the run
// uses (test doubles where the app installs desktop services), a settings file in a temp
// directory, a fixed seed, the scene of run_scene_layout.hpp loaded through the scene loader,
// and a small driver: frames at 1/60 s, a scripted finger, button clicks by path, and a log
// of the event hub's signals with the frame each was raised in.
//
//   RunScene scene(options);
//   ASSERT_TRUE(scene.Load()) << scene.LoadError();
//   scene.Tap({540, 400});               // the title screen's first touch
//   scene.RunUntil([&] { return scene.Player().foodCnt == 3; }, 120);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/input/pointer.hpp"
#include "engine/log/log.hpp"
#include "engine/math/types.hpp"
#include "engine/sdk/local_test_ad_network.hpp"
#include "engine/sdk/sdk_doubles.hpp"
#include "engine/settings/settings_store.hpp"
#include "tests/game/support/game_test.hpp"
#include "tests/game/support/run_scene_layout.hpp"
#include "tests/support/temp_dir.hpp"

class PlayerController;
class UIManager;

namespace game_test {

// A point in the lower half of the screen, where the title screen takes its first touch.
inline constexpr engine::Vec2 kLowerHalf{540, 400};

struct SignalRaise {
    std::string signal;  // "startMove", "giantLevel", "resetStage", "nextStage", "parentDeath"
    int64_t frame;
};

class RunScene {
  public:
    explicit RunScene(SceneOptions options = {}, engine::TestAdNetworkSettings ads = {});
    ~RunScene();
    RunScene(const RunScene&) = delete;
    RunScene& operator=(const RunScene&) = delete;

    // Before Load: values in the settings file, as a previous run would have left them.
    void Store(const std::string& key, int value);
    // Builds the engine's scene from the options and loads it. False (with LoadError) when
    // the scene loader refuses the file or the event hub is missing after loading.
    bool Load();
    const std::string& LoadError() const { return loadError_; }

    // Ends this engine and starts the app again on the same settings file. With `quit` the
    // quit moment runs first (as when the player leaves the app); without it the process is
    // killed (nothing more is flushed). The scene is loaded again.
    bool Relaunch(bool quit);

    // ---- time ---------------------------------------------------------------------------
    void Frames(int count);
    void Seconds(double seconds) { Frames(FramesFor(seconds)); }
    // Runs frames until `holds`, checked before the first and after each frame.
    bool RunUntil(const std::function<bool()>& holds, int maxFrames);
    // The number of the last frame run (0 before the first).
    int64_t Frame() const;

    // ---- the finger (each call queues its frames and runs them) -------------------------
    // One pressed frame at (x, y); a down frame when the finger was up.
    void Press(engine::Vec2 at);
    // `frames` more frames in the current state.
    void Hold(int frames);
    // `frames` pressed frames moving in even steps to x (y unchanged).
    void DragTo(float x, int frames);
    // One frame pressed at x (y unchanged).
    void MoveTo(float x);
    // One released frame.
    void Release();
    // A down frame and a release frame.
    void Tap(engine::Vec2 at);
    // A press and a release on the centre of the button at `path`; false (with the engine's
    // warning) when the button cannot be clicked. Runs the two frames.
    bool ClickButton(const std::string& path);

    // ---- the scene ----------------------------------------------------------------------
    engine::Engine& GetEngine() const { return *engine_; }
    engine::SceneObject& Object(const std::string& path) const;
    template <class T>
    T& Get(const std::string& path) const {
        T* t = Object(path).GetComponent<T>();
        if (!t) Missing(path, typeid(T).name());
        return *t;
    }
    bool IsActive(const std::string& path) const { return Object(path).ActiveInHierarchy(); }
    bool IsShown(const std::string& path) const { return Object(path).ActiveSelf(); }
    PlayerController& Player() const;
    UIManager& Hud() const;
    std::string Text(const std::string& path) const;
    float Fill(const std::string& path) const;
    // The signed yaw of the player's model pivot, in degrees.
    float Yaw() const;
    // Index of the only active child of the food (or obstacle) container; -1 if none or more.
    int ActiveFoodLayout() const;
    int ActiveObstacleLayout() const;
    // Index of the theme whose main colour the main material has; -1 for none.
    int AppliedTheme() const;

    // ---- services -----------------------------------------------------------------------
    engine::LocalTestAdNetwork& Ads() const { return *ads_; }
    engine::RecordingAnalytics& Analytics() const { return *analytics_; }
    engine::RecordingHaptics& Haptics() const { return *haptics_; }
    engine::ScriptedStoreReview& Review() const { return *review_; }
    engine::SettingsStore& Settings() const;
    // What the settings file on disk holds now (what survives a kill).
    int StoredOnDisk(const std::string& key, int def) const;
    const engine::LogCapture& Log() const { return *log_; }
    // Analytics events of that name so far.
    int EventCount(const std::string& name) const;

    // ---- the event hub's signals --------------------------------------------------------
    const std::vector<SignalRaise>& Raises() const { return raises_; }
    int RaiseCount(const std::string& signal) const;
    // Frame of the last raise of `signal`, -1 if none.
    int64_t LastRaise(const std::string& signal) const;
    // Runs `listener` at every raise of `signal` (after the scene's own listeners).
    void OnRaise(const std::string& signal, std::function<void()> listener);

    // ---- shortcuts for the stage flow ---------------------------------------------------
    // The title screen's first touch: a tap in the lower half.
    void StartRun() { Tap(kLowerHalf); }
    // What the end of a stage does to the counters and the clear screen, then the player's
    // press of the next button (the scene binding calls NextStage).
    bool ClearStageAndNext();

  private:
    void StartEngine();
    void InstallServices();
    void AttachRecorders();
    [[noreturn]] void Missing(const std::string& path, const char* what) const;

    SceneOptions options_;
    engine::TestAdNetworkSettings adSettings_;
    engine::testing::TempDir temp_;
    std::filesystem::path sceneFile_;
    std::map<std::string, int> stored_;
    std::string loadError_;
    std::vector<SignalRaise> raises_;
    std::multimap<std::string, std::function<void()>> extraListeners_;

    // The pointer outlives the engine that samples it.
    engine::ScriptedPointer pointer_;
    std::unique_ptr<engine::LogCapture> log_;
    std::unique_ptr<engine::Engine> engine_;
    engine::LocalTestAdNetwork* ads_ = nullptr;
    engine::RecordingAnalytics* analytics_ = nullptr;
    engine::RecordingHaptics* haptics_ = nullptr;
    engine::ScriptedStoreReview* review_ = nullptr;
};

}  // namespace game_test
