#pragma once
// A behaviour that writes every moment it receives into a shared trace, so tests can assert
// the exact order in which the engine calls behaviours.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.hpp"
#include "engine/core/engine.hpp"

namespace engine::test {

using Trace = std::vector<std::string>;

class Recorder : public Behaviour {
  public:
    Recorder() = default;
    Recorder(Trace& trace, std::string name) : trace_(&trace), name_(std::move(name)) {}

    // Optional hooks run inside the named moment, after it is recorded.
    std::function<void(Recorder&)> onCreate, onEnable, onDisable, onFirstFrame, onFrame, onStep;
    bool recordSteps = true;

    void OnCreate() override { Record("create", onCreate); }
    void OnEnable() override { Record("enable", onEnable); }
    void OnDisable() override { Record("disable", onDisable); }
    void OnDestroy() override { Record("destroy", {}); }
    void OnFirstFrame() override { Record("first", onFirstFrame); }
    void OnFrame() override {
        if (recordSteps)
            Record("frame", onFrame);
        else if (onFrame)
            onFrame(*this);
    }
    void OnPhysicsStep() override {
        if (recordSteps)
            Record("step", onStep);
        else if (onStep)
            onStep(*this);
    }
    void OnQuit() override { Record("quit", {}); }
    void OnFocus(bool focused) override { Record(focused ? "focus" : "blur", {}); }

    const std::string& name() const { return name_; }

  private:
    void Record(const char* moment, const std::function<void(Recorder&)>& hook) {
        if (trace_) trace_->push_back(name_ + "." + moment);
        if (hook) hook(*this);
    }
    Trace* trace_ = nullptr;
    std::string name_;
};

inline constexpr float kFrame = 1.0f / 60.0f;

}  // namespace engine::test
