#pragma once
// The headless play session of the app until the renderer exists: the bot plays the stored
// stage (and the ones after it) on the booted game, and the moments of each stage are printed
// as they happen, with their game time:
//
//      12.35 s  run start: stage 1 (layout 0)
//      19.87 s  growth to level 2
//      ...

#include <iosfwd>

#include "engine/input/headless_runner.hpp"

namespace app {

struct PlaySessionOptions {
    int stages = 1;
    // Stop after this much time in the game scene (from its title screen on, the splash not
    // counted) even if stages are left; 0 for no limit.
    double maxSeconds = 0;
};

// Runs the booted engine (boot scene first) until `stages` stages are cleared; false when the
// game scene did not come up or a stage could not be cleared.
bool RunPlaySession(engine::HeadlessRunner& runner, const PlaySessionOptions& options,
                    std::ostream& out);

}  // namespace app
