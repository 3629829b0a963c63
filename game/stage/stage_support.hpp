#pragma once
// What the stage-flow behaviours share: a way to report a missing manager or a bad scene
// value once per behaviour instead of once per frame or per signal, and the layout index of
// the current stage read through the stage manager.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/log/log.hpp"

namespace stage {

// "FoodManager on /World/Food": how every diagnostic of this folder names its object.
inline std::string Who(std::string_view type, const engine::Component& component) {
    return std::string(type) + " on " + component.Object().Path();
}

// Remembers the texts it has logged, so that a behaviour that meets the same missing
// manager at every reset says so once.
class LogOnce {
  public:
    void Error(const std::string& text) { Write(engine::LogLevel::Error, text); }
    void Warning(const std::string& text) { Write(engine::LogLevel::Warning, text); }

  private:
    void Write(engine::LogLevel level, const std::string& text) {
        if (std::find(said_.begin(), said_.end(), text) != said_.end()) return;
        said_.push_back(text);
        engine::Log::Write(level, text);
    }
    std::vector<std::string> said_;
};

// The current layout index, or nothing (after one error naming `who`) when no stage manager
// is registered.
std::optional<int> CurrentLayout(LogOnce& log, const std::string& who);

}  // namespace stage
