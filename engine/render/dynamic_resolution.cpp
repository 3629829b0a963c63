/*
 * Turns frame durations into a choice from a fixed ladder of scales. The constructor builds the
 * ladder, largest scale first, and nothing alters it afterwards. AddFrame gathers durations and
 * hands each full window to JudgeWindow, which moves level_ along the ladder; a larger index is a
 * smaller scale, so a step up is --level_.
 */
#include "engine/render/dynamic_resolution.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A last level barely below the one before it would be a step nobody sees.
constexpr float kLeastLastStep = 0.98f;
// Scales this close count as equal (levels are products of floats).
constexpr float kScaleSlack = 1e-4f;

}  // namespace

DynamicResolution::DynamicResolution(DynamicResolutionOptions options) : options_(options) {
    options_.windowFrames = std::max(1, options_.windowFrames);
    const float top = options_.maxScale;
    const float bottom = std::min(options_.minScale, top);
    // The scale counts pixels along a side, so the area ratio enters as its square root. The
    // defaults give levels of about 1, 0.837, 0.7, 0.586 and 0.5.
    const float step = std::sqrt(std::clamp(options_.levelArea, 0.01f, 1.0f));
    levels_.push_back(top);
    // A level area of 1 cannot descend: the top is the only level.
    while (step < 1.0f && levels_.back() > bottom + kScaleSlack) {
        const float next = levels_.back() * step;
        if (next > bottom) {
            levels_.push_back(next);
        } else {
            if (levels_.back() * kLeastLastStep > bottom) levels_.push_back(bottom);
            break;
        }
    }
    upWindows_.assign(levels_.size(), std::max(1, options_.upWindows));
    window_.reserve(static_cast<size_t>(options_.windowFrames));
}

bool DynamicResolution::AddFrame(double seconds) {
    window_.push_back(seconds);
    if (static_cast<int>(window_.size()) < options_.windowFrames) return false;
    const bool changed = JudgeWindow();
    window_.clear();
    return changed;
}

bool DynamicResolution::JudgeWindow() {
    const double lateAfter = options_.budgetSeconds * options_.lateFactor;
    const auto late = std::count_if(window_.begin(), window_.end(),
                                    [lateAfter](double s) { return s > lateAfter; });
    const bool firstAfterStepUp = justStepped_;
    justStepped_ = false;
    // With the defaults four late frames of 30 are too slow, while one to three hold the scale.
    const bool tooSlow =
        static_cast<double>(late) > options_.maxLateShare * static_cast<double>(window_.size());
    if (tooSlow) {
        onTimeWindows_ = 0;
        // A step up that did not hold: the next one into this level waits longer.
        if (firstAfterStepUp) {
            int& wait = upWindows_[level_];
            wait = std::min(wait * 2, options_.maxUpWindows);
        }
        const int lowest = LevelCount() - 1;
        if (level_ == lowest) return false;
        // Reordering window_ does no harm here: the late frames are already counted and AddFrame
        // clears it next.
        std::nth_element(window_.begin(), window_.begin() + window_.size() / 2, window_.end());
        const double median = window_[window_.size() / 2];
        // Pixels follow the square of the scale: at scale 1, a median of twice the budget needs
        // 0.707, which lands on 0.7, two levels down.
        const float needed =
            median > options_.budgetSeconds
                ? Scale() * static_cast<float>(std::sqrt(options_.budgetSeconds / median))
                : Scale();
        // The return at the lowest level keeps level_ + 1 within the clamp's upper bound.
        level_ = std::clamp(LevelAtMost(needed), level_ + 1, lowest);
        ++changes_;
        return true;
    }
    if (late > 0) {
        onTimeWindows_ = 0;
        return false;
    }
    if (level_ == 0 || ++onTimeWindows_ < upWindows_[level_ - 1]) return false;
    onTimeWindows_ = 0;
    --level_;
    justStepped_ = true;
    ++changes_;
    return true;
}

ResolutionSplit SplitResolution(float scale, double fullPixelRatio, float worldFloor) {
    if (scale >= worldFloor) return {fullPixelRatio, scale};
    return {fullPixelRatio * worldFloor, scale / worldFloor};
}

int DynamicResolution::LevelAtMost(float scale) const {
    for (int i = 0; i < LevelCount(); ++i) {
        if (levels_[i] <= scale + kScaleSlack) return i;
    }
    return LevelCount() - 1;
}

}  // namespace engine
