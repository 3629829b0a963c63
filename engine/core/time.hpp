#pragma once
// The engine's clocks. All "now" values are taken at the start of the current frame.

#include <cstdint>

namespace engine {

// Two instants closer than this count as equal when a wait or a tween tests whether its time
// is up, so that six frames of 1/60 s make exactly 0.1 s whatever the rounding of the sums.
inline constexpr double kTimeEpsilon = 1e-6;

struct Clock {
    double scaledTime = 0;    // seconds of scaled game time
    double unscaledTime = 0;  // seconds, time scale ignored, frame time clamped
    double realTime = 0;      // seconds since start-up, unclamped
    float delta = 0;          // scaled frame time (the fixed step inside physics steps)
    float unscaledDelta = 0;
    float timeScale = 1;
    float maximumDelta = 1.0f / 3.0f;
    float fixedDelta = 0.02f;
    int64_t frame = 0;  // 0 before the first frame
    bool inPhysicsStep = false;
    int targetFrameRate = -1;  // -1: the platform's default
};

// Read and set the current engine's clocks.
namespace Time {
float Delta();
float UnscaledDelta();
float FixedDelta();
double Now();
double UnscaledNow();
double RealNow();
float Scale();
// Takes effect from the next frame's delta.
void SetScale(float scale);
int64_t FrameCount();
int TargetFrameRate();
void SetTargetFrameRate(int fps);
}  // namespace Time

}  // namespace engine
