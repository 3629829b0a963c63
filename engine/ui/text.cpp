/*
 * Replaces an unusable font size with 14 when the component is created.
 */
#include "engine/ui/text.hpp"

#include <cmath>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"

namespace engine {

void Text::OnCreate() {
    // The finite test is needed because infinity would pass the comparison.
    if (std::isfinite(fontSize) && fontSize > 0) return;
    Log::Warning("Text on " + Object().Path() + ": fontSize " + NumberText(fontSize) +
                 " must be above 0; using 14");
    fontSize = 14;
}

}  // namespace engine
