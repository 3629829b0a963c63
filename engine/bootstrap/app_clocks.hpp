#pragma once
// The clocks of the app, as opposed to tests and the bot's fast simulation, which keep the
// engine's simulated clocks (real time = the sum of frame times).
//
// Whatever waits on the world outside the process (the access report's pause between two
// posts) runs on the process's monotonic clock in every mode. Headless, frames are simulated
// as fast as the machine goes, so the game's own real-time clock stays the sum of frame times
// (the run stays deterministic) while those waits still last their seconds at the server.
// With a window, frames come at the display's pace and the whole real-time clock is the
// monotonic clock.

namespace engine {

class Engine;

enum class AppFrames { Headless, Windowed };

// Call after whatever drives the frames (a HeadlessRunner resets the real-time clock).
void InstallAppClocks(Engine& engine, AppFrames frames);

}  // namespace engine
