/*
 * Logs each distinct text once per reporter, comparing the text alone: something already said as a
 * warning stays silent as an error.
 */
#include "engine/core/report_once.hpp"

#include <algorithm>

#include "engine/core/component.hpp"
#include "engine/core/scene_object.hpp"

namespace engine {

void ReportOnce::Write(LogLevel level, std::string_view what) {
    if (std::find(said_.begin(), said_.end(), what) != said_.end()) return;
    said_.emplace_back(what);
    Log::Write(level, Who() + ": " + std::string(what));
}

// Built afresh for each logged report, so the path is the object's current one.
std::string ReportOnce::Who() const {
    const std::string_view type = owner_.TypeName();
    return std::string(type.empty() ? "component" : type) + " on " + owner_.Object().Path();
}

}  // namespace engine
