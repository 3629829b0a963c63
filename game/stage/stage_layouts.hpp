#pragma once
// The per-stage layouts. The stage manager's layout index picks the layout of every per-stage
// container; the food and obstacle containers hold layout k as their child k, and only the
// current stage's layout is active.

#include <optional>
#include <string_view>

#include "engine/core/report_once.hpp"
#include "engine/core/scene_object.hpp"

namespace stage {

// The current layout index, or nothing (after one error through `report`) when no stage
// manager is registered.
std::optional<int> CurrentLayout(engine::ReportOnce& report);

// Reports a container with fewer than `count` layouts ("has 20 food layouts; needs one per
// layout index, 28"); `kind` names them.
void RequireLayouts(const engine::SceneObject& container, int count, std::string_view kind,
                    engine::ReportOnce& report);

// Shows the current stage's layout.
void ShowCurrentLayout(engine::SceneObject& container, engine::ReportOnce& report);

// At the next stage the counters already hold the new stage: the layout just played, the one
// before (at the wrap that is layout 8, already off), is hidden and the current one shown.
void MoveToCurrentLayout(engine::SceneObject& container, engine::ReportOnce& report);

// Puts layout `index` back with `restore` and switches it off; a container without that layout
// is reported as a warning.
void SwitchOffLayout(engine::SceneObject& container, int index, std::string_view kind,
                     engine::ReportOnce& report, void (*restore)(engine::SceneObject& layout));

}  // namespace stage
