/*
 * Turns the stage manager's layout index into switching the children of a container on and off.
 * The show and move steps first ask CurrentLayout and do nothing when it has no answer.
 * SwitchOffLayout takes its index from the caller instead, because at the wrap the layout to hide
 * is no longer the current one.
 */
#include "game/stage/stage_layouts.hpp"

#include <string>

#include "game/stage/stage_manager.hpp"

namespace stage {

// The optional keeps "no manager" apart from layout 0, which is a valid index.
std::optional<int> CurrentLayout(engine::ReportOnce& report) {
    if (StageManager* stage = report.Need(
            StageManager::instance,
            "no StageManager instance is registered, so the current layout is unknown")) {
        return stage->GetStageLevel();
    }
    return std::nullopt;
}

void RequireLayouts(const engine::SceneObject& container, int count, std::string_view kind,
                    engine::ReportOnce& report) {
    // Extra children pass without a word; too few are only reported, and later lookups skip the
    // missing child.
    if (container.ChildCount() >= count) return;
    report.Error("has " + std::to_string(container.ChildCount()) + " " + std::string(kind) +
                 " layouts; needs one per layout index, " + std::to_string(count));
}

void ShowCurrentLayout(engine::SceneObject& container, engine::ReportOnce& report) {
    const std::optional<int> level = CurrentLayout(report);
    if (!level) return;
    if (engine::SceneObject* layout = container.Child(*level)) layout->SetActive(true);
}

void MoveToCurrentLayout(engine::SceneObject& container, engine::ReportOnce& report) {
    const std::optional<int> level = CurrentLayout(report);
    if (!level) return;
    // At index 5 this hides child 4 and then shows child 5.
    if (engine::SceneObject* left = container.Child(*level - 1)) left->SetActive(false);
    if (engine::SceneObject* next = container.Child(*level)) next->SetActive(true);
}

void SwitchOffLayout(engine::SceneObject& container, int index, std::string_view kind,
                     engine::ReportOnce& report, void (*restore)(engine::SceneObject& layout)) {
    engine::SceneObject* layout = container.Child(index);
    if (!layout) {
        report.Warning("has no " + std::string(kind) + " layout " + std::to_string(index) +
                       " to switch off");
        return;
    }
    // Restoring comes first, so the layout is complete before it is hidden. A plain function
    // pointer accepts a static member or a captureless lambda, not one with captures.
    restore(*layout);
    layout->SetActive(false);
}

}  // namespace stage
