#pragma once
// Helpers the platform tests share: bounded frame loops and environment changes that undo
// themselves.

#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/engine.hpp"

namespace engine::testing {

// Steps frames until `done()` holds, for at most `limit` of wall time (and so a bounded number
// of frames). Returns whether it held.
template <class Condition>
bool StepUntil(Engine& engine, Condition done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine.Step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits without stepping any frame.
template <class Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Sets (or, with nullopt, unsets) an environment variable and restores it afterwards.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = getenv(name_.c_str())) old_ = old;
        Apply(value);
    }
    ~ScopedEnv() { Apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Knows which phase of which frame is running, so a callback can tell where it was called.
class FrameProbe : public System {
  public:
    explicit FrameProbe(Engine&) {}
    void OnPhase(Phase phase) override {
        phase_ = phase;
        inFrame_ = phase != Phase::EndOfFrame;
    }
    bool InServicesPhase() const { return inFrame_ && phase_ == Phase::Services; }

  private:
    Phase phase_ = Phase::EndOfFrame;
    bool inFrame_ = false;
};

}  // namespace engine::testing
