#pragma once
// Process-wide state of the game: values that must start fresh for every test (shared
// counters and flags), and start-up hooks that run once per process before scene 0.

#include <functional>
#include <string>

namespace engine {

// Registers a function that puts some static state back to its initial value. Every engine
// construction runs them all, so each test starts from the same state.
void RegisterStaticReset(std::function<void()> reset);
void ResetAllStatics();

// A static value that is put back to its initial value for every new engine.
//   static inline GameStatic<bool> isHaptic{true};
template <class T>
class GameStatic {
  public:
    explicit GameStatic(T initial) : value_(initial), initial_(initial) {
        RegisterStaticReset([this] { value_ = initial_; });
    }
    GameStatic(const GameStatic&) = delete;
    GameStatic& operator=(const GameStatic&) = delete;
    GameStatic& operator=(const T& v) {
        value_ = v;
        return *this;
    }
    operator const T&() const { return value_; }
    T& Get() { return value_; }
    const T& Get() const { return value_; }

  private:
    T value_;
    T initial_;
};

// Start-up hooks run once per process by the app and the headless runner, after the settings
// store and services are up and before scene 0 loads; a scene reload does not run them again.
void AddStartupHook(std::string name, std::function<void()> hook);
// Runs the hooks not yet run in this process; returns how many ran.
int RunStartupHooks();
// For tests: forget which hooks have run, so the next RunStartupHooks runs them again.
void ResetStartupHooks();

}  // namespace engine
