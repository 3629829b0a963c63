/*
 * Keeps a map from clip name to length in seconds, where a missing entry means the length is
 * unknown.
 */
#include "engine/audio/clip_lengths.hpp"

#include <cmath>
#include "engine/input/number_text.hpp"

#include "engine/log/log.hpp"

namespace engine {

namespace {
// The shortest text that reads back as the same number: "-0.5", not "-0.500000".
std::string ShortNumber(double value) {
    return NumberText(value);
}
}  // namespace

void ClipLengths::SetLength(std::string_view clip, double seconds) {
    // NaN compares false with 0, so the sign test alone would let it in; a length of 0 is
    // accepted.
    if (!std::isfinite(seconds) || seconds < 0) {
        Log::Warning(kind_ + " \"" + std::string(clip) + "\": length " + ShortNumber(seconds) +
                     " seconds is not a length; ignored");
        return;
    }
    lengths_.insert_or_assign(std::string(clip), seconds);
}

std::optional<double> ClipLengths::Length(std::string_view clip) const {
    auto it = lengths_.find(clip);
    if (it == lengths_.end()) return std::nullopt;
    return it->second;
}

void ClipLengths::Forget(std::string_view clip) {
    // The map's transparent comparison finds a string_view without building a string.
    auto it = lengths_.find(clip);
    if (it != lengths_.end()) lengths_.erase(it);
}

}  // namespace engine
