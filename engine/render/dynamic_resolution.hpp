#pragma once
// Picks the world's resolution (Renderer::SetWorldScale) from the frames' durations, as a
// phone game does when its GPU cannot fill every pixel of the screen at the frame rate: the
// world is drawn at fewer pixels while frames come late and at more again once they come on
// time. Pure arithmetic on the durations it is given, so it is tested exactly with scripted
// ones; the app feeds it the gap between the frames it shows.
//
// The scale moves between levels from `maxScale` down to `minScale`, each drawing about
// `levelArea` of the pixels of the one above. The durations are judged a window of
// `windowFrames` at a time:
//   - a window with more than `maxLateShare` of its frames late (longer than `lateFactor`
//     times the budget) is too slow: the scale goes down at once, by as many levels as the
//     window's median says it needs (the pixels shrunk by budget / median, the GPU's time
//     taken as following its pixels) and by one level at least;
//   - a window with no late frame is on time; after `upWindows` of them in a row the scale goes
//     one level up. When that step up is too slow in the very next window, the scale goes
//     back down and the next try for that level waits twice as many windows (up to
//     `maxUpWindows`), so a device that cannot hold a level does not flicker between two,
//     and still climbs back as soon as ever to the levels it can hold;
//   - any other window changes nothing and breaks a run of windows on time.
// A stall of a frame or two (a stage being set up) leaves the scale alone.

#include <cstdint>
#include <vector>

namespace engine {

struct DynamicResolutionOptions {
    double budgetSeconds = 1.0 / 60;  // the frame rate aimed at
    double lateFactor = 1.3;          // a frame longer than the budget by this factor is late
    int windowFrames = 30;            // frames judged together
    double maxLateShare = 0.1;        // of a window's frames late, at most, to hold the scale
    float maxScale = 1.0f;            // the world's pixels per screen pixel, most
    float minScale = 0.5f;            // and least (keeps the world sharp enough to play)
    float levelArea = 0.7f;           // pixels of a level over the one above, about
    int upWindows = 2;                // windows on time in a row before a step up
    int maxUpWindows = 32;            // the longest wait before a step up, in windows
};

class DynamicResolution {
  public:
    explicit DynamicResolution(DynamicResolutionOptions options = {});

    // One frame's duration, in seconds. True when the scale changed with it.
    bool AddFrame(double seconds);
    // The world's scale to draw at now.
    float Scale() const { return levels_[level_]; }
    int Level() const { return level_; }  // 0 is maxScale
    int LevelCount() const { return static_cast<int>(levels_.size()); }
    // How often the scale has changed.
    int Changes() const { return changes_; }

  private:
    bool JudgeWindow();
    // The level whose scale is the largest at most `scale` (the lowest level at most).
    int LevelAtMost(float scale) const;

    DynamicResolutionOptions options_;
    std::vector<float> levels_;
    std::vector<double> window_;
    int level_ = 0;
    int onTimeWindows_ = 0;
    std::vector<int> upWindows_;  // of each level: windows on time before a step up into it
    bool justStepped_ = false;    // the window now filling is the first after a step up
    int changes_ = 0;
};

// A scale of the full canvas's pixels a side, as a canvas and a world within it: down to
// `worldFloor` the canvas keeps `fullPixelRatio` (its interface sharp) and the world takes
// the scale; below it the canvas has `worldFloor` of that ratio and the world the rest.
struct ResolutionSplit {
    double pixelRatio = 1;  // the canvas's device pixels per CSS pixel, at most
    float worldScale = 1;   // Renderer::SetWorldScale
};
ResolutionSplit SplitResolution(float scale, double fullPixelRatio, float worldFloor);

}  // namespace engine
