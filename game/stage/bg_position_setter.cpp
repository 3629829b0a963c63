/*
 * Moves its object to a depth looked up in posZ by the current layout index, on the first frame
 * and again at each nextStage. The flag read in OnCreate decides whether OnFirstFrame does any of
 * this.
 */
#include "game/stage/bg_position_setter.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "game/stage/event_manager.hpp"
#include "game/stage/remote_setter.hpp"
#include "game/stage/stage_layouts.hpp"
#include "game/stage/stage_manager.hpp"

void BGPositionSetter::OnCreate() {
    // The flag as it is now: a fetch completing later does not reach this object.
    isShort = RemoteSetter::timeTest;
    // Layout indices start at 0, so the count is one more than the last index.
    constexpr int kLayouts = StageManager::kLastLayout + 1;
    if (static_cast<int>(posZ.size()) < kLayouts) {
        report_.Error("posZ has " + std::to_string(posZ.size()) +
                      " depth offsets; needs one per layout index, " + std::to_string(kLayouts));
    }
}

void BGPositionSetter::OnFirstFrame() {
    if (!isShort) return;
    if (EventManager* hub =
            report_.Need(EventManager::instance,
                         "no EventManager instance is registered, so the depth is not set at "
                         "the next stage")) {
        hub->nextStage.Add(this, &BGPositionSetter::SetPositionZ);
    }
    SetPositionZ();
}

void BGPositionSetter::SetPositionZ() {
    const std::optional<int> level = stage::CurrentLayout(report_);
    // An unknown layout, or one without an entry in posZ, leaves the object where it is.
    if (!level || *level < 0 || *level >= static_cast<int>(posZ.size())) return;
    // An entry of 12 gives z = -12; x and y are set to 0 whatever they were.
    Object().SetPosition({0.0f, 0.0f, -posZ[*level]});
}
