/*
 * Every frame goes through RunFrameOf, which delivers the focus changes that are due, steps the
 * engine by a given time and counts the frame. The other run methods just decide how many such
 * frames to run. Because the engine's time comes from those steps and its input from the runner's
 * scripted pointer, wall-clock time plays no part. Install sets this up for both constructors, and
 * the destructor undoes the pointer source after sending the quit moment.
 */
#include "engine/input/headless_runner.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/statics.hpp"
#include "engine/input/number_text.hpp"
#include "engine/log/log.hpp"

namespace engine {

HeadlessRunner::HeadlessRunner(HeadlessOptions options)
    : options_(options), owned_(std::make_unique<Engine>()), engine_(owned_.get()) {
    Install();
}

HeadlessRunner::HeadlessRunner(Engine& engine, HeadlessOptions options)
    : options_(options), engine_(&engine) {
    Install();
}

// The order matters: the quit moment needs a live engine, and pointer_ must not stay behind as the
// source of an engine that outlives the runner. A source set by someone else is left alone. An
// owned engine is freed here explicitly, because pointer_ is declared after owned_ and would
// otherwise be destroyed before it.
HeadlessRunner::~HeadlessRunner() {
    Finish();
    Input& input = GetInput();
    if (&input.Source() == &pointer_) input.SetSource(nullptr);
    owned_.reset();
}

void HeadlessRunner::Install() {
    // Written as a negated test so that NaN is refused along with zero, negative and infinite
    // times. RunSeconds divides by this value.
    if (!(std::isfinite(options_.frameTime) && options_.frameTime > 0)) {
        Log::Warning("headless runner: frame time " + NumberText(options_.frameTime) +
                     " s must be above 0; using 1/60 s");
        options_.frameTime = 1.0f / 60.0f;
    }
    engine_->SetRealClock(nullptr);
    Input& input = GetInput();
    input.SetScreenSize(options_.screenWidth, options_.screenHeight);
    input.SetSource(&pointer_);
}

// An engine without scenes counts as booted, though its start-up hooks have run.
bool HeadlessRunner::Boot() {
    RunStartupHooks();
    if (engine_->SceneCount() == 0) return true;
    return engine_->LoadScene(0);
}

void HeadlessRunner::RunFrames(int count) {
    if (count < 0) {
        Log::Warning("headless runner: RunFrames(" + std::to_string(count) +
                     ") needs a frame count of 0 or more; no frame run");
        return;
    }
    for (int i = 0; i < count; ++i) StepOnce();
}

// At 1/60 s, 0.06 s is 3.6 frames and so runs 4. Zero seconds runs none.
void HeadlessRunner::RunSeconds(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) {
        Log::Warning("headless runner: RunSeconds(" + NumberText(seconds) +
                     ") needs 0 or more seconds; no frame run");
        return;
    }
    // The tolerance keeps 1 s at 1/60 s from becoming 61 frames through rounding.
    const double frames = std::ceil(seconds / options_.frameTime - kTimeEpsilon);
    RunFrames(static_cast<int>(std::max(0.0, frames)));
}

// With maxFrames at 0 or below, the condition is checked once and no frame runs.
bool HeadlessRunner::RunUntil(const std::function<bool()>& holds, int maxFrames) {
    if (holds()) return true;
    for (int i = 0; i < maxFrames; ++i) {
        StepOnce();
        if (holds()) return true;
    }
    return false;
}

void HeadlessRunner::LoseFocusFor(int frames) {
    if (frames < 0) {
        Log::Warning("headless runner: LoseFocusFor(" + std::to_string(frames) +
                     ") needs a frame count of 0 or more; focus kept");
        return;
    }
    // If frame 10 ran last, LoseFocusFor(3) takes focus before frame 11 and returns it before
    // frame 14, so frames 11, 12 and 13 run without it. With 0, both changes fall before frame 11,
    // loss first.
    const int64_t next = engine_->clock().frame + 1;
    ScheduleFocus(next, false);
    ScheduleFocus(next + frames, true);
}

// Keeps focusChanges_ sorted by frame, which lets DeliverFocusChanges take the due ones from the
// front.
void HeadlessRunner::ScheduleFocus(int64_t beforeFrame, bool focused) {
    const int64_t next = engine_->clock().frame + 1;
    if (beforeFrame < next) {
        Log::Warning("headless runner: focus change for frame " + std::to_string(beforeFrame) +
                     ", which has already run; delivering it before frame " + std::to_string(next));
        beforeFrame = next;
    }
    // Stable: changes for the same frame keep the order they were scheduled in.
    auto at = std::upper_bound(
        focusChanges_.begin(), focusChanges_.end(), beforeFrame,
        [](int64_t frame, const FocusChange& change) { return frame < change.beforeFrame; });
    focusChanges_.insert(at, FocusChange{beforeFrame, focused});
}

void HeadlessRunner::DeliverFocusChanges(int64_t frame) {
    size_t due = 0;
    while (due < focusChanges_.size() && focusChanges_[due].beforeFrame <= frame) ++due;
    if (due == 0) return;
    // The due changes are moved out of the list first, because SetFocus reaches game code that may
    // schedule more and so alter the list during the loop. A change added that way for this same
    // frame waits until just before the next one.
    std::vector<FocusChange> now(focusChanges_.begin(), focusChanges_.begin() + due);
    focusChanges_.erase(focusChanges_.begin(), focusChanges_.begin() + due);
    for (const FocusChange& change : now) GetInput().SetFocus(change.focused);
}

void HeadlessRunner::StepOnce() {
    RunFrameOf(options_.frameTime);
}

void HeadlessRunner::RunFrameOf(float frameTime) {
    DeliverFocusChanges(engine_->clock().frame + 1);
    engine_->Step(frameTime);
    ++framesRun_;
}

void HeadlessRunner::Finish() {
    if (finished_) return;
    // Set before the quit is sent, so a Finish called from a quit handler returns at once.
    finished_ = true;
    engine_->SendQuit();
}

}  // namespace engine
