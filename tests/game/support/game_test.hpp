#pragma once
// What every game test stands on: an engine with every type registered and the console kept
// quiet, the test's log, frames of 1/60 s, service doubles, a scripted finger, objects made
// with their components, and the checks on positions, rotations and reports that the rigs
// share. Each rig of tests/game builds its own scene on top of GameTest.
//
//   class HubTest : public game_test::GameTest {};
//   TEST_F(HubTest, ...) {
//       Load([](game_test::Maker& make) { make.With<EventManager>("Events"); });
//       Frames(60);
//   }

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/engine.hpp"
#include "engine/input/pointer.hpp"
#include "engine/log/log.hpp"
#include "engine/math/types.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/settings/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace game_test {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr float kNear = 1e-4f;
inline constexpr float kScreenWidth = 1080;
inline constexpr float kScreenHeight = 1920;

// Frames that cover `seconds` at 1/60 s (1 s is 60 frames).
int FramesFor(double seconds);

// Registers the engine's, the publisher's and the game's types, once per process: scene files,
// template copies and the type names in the game's reports all come from the registry.
void RegisterTypes();

// Installs a service double under its interface, as the app installs the real one.
template <class Interface, class Impl, class... Args>
Impl& Install(engine::Engine& e, Args&&... args) {
    auto service = std::make_unique<Impl>(e, std::forward<Args>(args)...);
    Impl& ref = *service;
    e.SetService<Interface>(std::move(service));
    return ref;
}

// Device and HTTP doubles, and the custom user id an earlier launch left in the settings: the
// analytics' access reporter then reaches no network and stays quiet.
void InstallOfflineDevice(engine::Engine& e);

// The files the publisher's ad layer reads at start-up, in `dir`: content/AdUnitIDs.asset with
// the test ad units and config.json with an SDK key.
void WriteAdsFiles(const engine::testing::TempDir& dir);
// Points the engine at those files and installs the attribution double the ad layer reports to.
void UseAdsFiles(engine::Engine& e, const std::filesystem::path& dir);
// The Android interstitial unit those files name.
extern const char* const kInterstitialUnit;

// Makes objects for a test: into a scene being built (no moments run until it loads) or, made
// without one, straight into the live scene.
class Maker {
  public:
    explicit Maker(engine::Engine& e) : engine_(e) {}
    Maker(engine::Engine& e, engine::Scene& building) : engine_(e), building_(&building) {}

    engine::Engine& Engine() const { return engine_; }

    // A new active object: a root, or the last child of `parent`.
    engine::SceneObject* Object(std::string name, engine::SceneObject* parent = nullptr);
    // The same, inactive: its creation moments wait until it is shown.
    engine::SceneObject* Hidden(std::string name, engine::SceneObject* parent = nullptr);
    // An object under `parent` at `localPosition`.
    engine::SceneObject* Child(engine::SceneObject* parent, std::string name,
                               engine::Vec3 localPosition = {0, 0, 0});
    // A new object carrying a T; returns the component.
    template <class T>
    T* With(std::string name, engine::SceneObject* parent = nullptr) {
        return Object(std::move(name), parent)->AddComponent<T>();
    }
    // An object or a component of the scene the objects go into.
    engine::SceneObject* FindObject(std::string_view path) const {
        return building_ ? building_->Find(path) : engine_.FindObject(path);
    }
    template <class T>
    T* Find() const {
        return building_ ? building_->FindComponent<T>() : engine_.FindComponent<T>();
    }
    // A trigger box tagged `tag` at `at` in the world; named after its tag.
    engine::BoxCollider* Trigger(const std::string& tag, engine::Vec3 at,
                                 std::optional<engine::Vec3> size = std::nullopt);

  private:
    engine::Engine& engine_;
    engine::Scene* building_ = nullptr;
};

engine::Animator* AddAnimator(engine::SceneObject& o,
                              std::vector<engine::AnimatorParameter> parameters);
// A body moved by the game only: kinematic and without gravity.
engine::RigidBody* AddKinematicBody(engine::SceneObject& o);

void ExpectNear(engine::Vec3 actual, engine::Vec3 expected, float tolerance = kNear);
// The same rotation, whichever sign its quaternion carries.
void ExpectSameRotation(engine::Quat actual, engine::Quat expected);

// Lines of the log at `level` that name the object's path and contain `part`.
int CountLogged(const engine::LogCapture& log, engine::LogLevel level,
                const engine::SceneObject& object, const std::string& part = "");
bool Logged(const engine::LogCapture& log, engine::LogLevel level,
            const engine::SceneObject& object, const std::string& part);

class GameTest : public ::testing::Test {
  protected:
    GameTest();
    ~GameTest() override;

    // Runs `count` frames of 1/60 s.
    void Frames(int count) { engine_.RunFrames(count, kFrame); }
    // Adds a scene that `build` fills and loads it; its first frame has not run yet.
    void Load(const std::function<void(Maker&)>& build);

    template <class Interface, class Impl>
    Impl& Install() {
        return game_test::Install<Interface, Impl>(engine_);
    }
    engine::SettingsStore& Store() { return engine::Settings::Store(); }
    // Keeps the settings in a file of the test's own directory, so that what a flush writes can
    // be read back; returns the file.
    std::filesystem::path UseSettingsFile();
    // The finger: a scripted pointer becomes the input's source, on a 1080 x 1920 screen.
    engine::ScriptedPointer& Pointer();

    engine::testing::TempDir dir_;
    // Declared before the engine, which samples it until it goes.
    engine::ScriptedPointer pointer_;
    engine::LogCapture log_;
    engine::Engine engine_;
    // Objects straight into the live scene.
    Maker make_{engine_};
};

}  // namespace game_test
