/*
 * Forwards each call to the clock of the current engine and keeps no state here, so an engine must
 * be current before any of these functions is used.
 */
#include "engine/core/time.hpp"

#include "engine/core/engine.hpp"

namespace engine::Time {

namespace {
Clock& clock() {
    return Engine::Current().clock();
}
}  // namespace

float Delta() {
    return clock().delta;
}
float UnscaledDelta() {
    return clock().unscaledDelta;
}
float FixedDelta() {
    return clock().fixedDelta;
}
double Now() {
    return clock().scaledTime;
}
double UnscaledNow() {
    return clock().unscaledTime;
}
double RealNow() {
    return clock().realTime;
}
float Scale() {
    return clock().timeScale;
}
void SetScale(float scale) {
    // Negative scales become 0, so -0.5 pauses scaled time; there is no upper limit.
    clock().timeScale = scale < 0 ? 0 : scale;
}
int64_t FrameCount() {
    return clock().frame;
}
int TargetFrameRate() {
    return clock().targetFrameRate;
}
void SetTargetFrameRate(int fps) {
    clock().targetFrameRate = fps;
}

}  // namespace engine::Time
