#pragma once
// A real engine for every tween test, stepped at 60 frames a second unless a test says
// otherwise, and a behaviour that runs a piece of test code in the per-frame moment (before
// the Tweens phase), standing in for game scripts.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/tween/tween.hpp"
#include "engine/tween/tween_service.hpp"

namespace engine::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

class Script : public Behaviour {
  public:
    std::function<void()> onFrame;

  protected:
    void OnFrame() override {
        if (onFrame) onFrame();
    }
};

class TweenTest : public ::testing::Test {
  protected:
    void Frames(int count, float frameTime = kFrame) { engine.RunFrames(count, frameTime); }
    SceneObject& Object(std::string name = "object") {
        return *engine.CreateObject(std::move(name));
    }
    TweenService& Service() { return engine.GetService<TweenService>(); }

    Engine engine;
};

}  // namespace engine::testing
