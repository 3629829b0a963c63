/*
 * Logs a problem the first time its text is seen and remembers it in reported_. Texts are compared
 * exactly, so a message with a changing number in it counts as new each time.
 */
#include "game/ui/missing_report.hpp"

#include <algorithm>

#include "engine/core/scene_object.hpp"

void MissingReport::Report(const engine::Component& self, std::string_view what,
                           engine::LogLevel level) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.emplace_back(what);
    engine::Log::Write(level, Text(self, what));
}

std::string MissingReport::Text(const engine::Component& self, std::string_view what) {
    std::string type(self.TypeName());
    if (type.empty()) type = "behaviour";
    return type + " on " + self.Object().Path() + ": " + std::string(what);
}
