#pragma once
// Frame times kept over a run, and the line --frame-report prints at exit:
//   brovik: 1834 frames: median 16.67 ms, 95th percentile 17.10 ms, 99th 18.02 ms; work
//   before the swap: median 3.10 ms, ...; draw calls in the last frame: 41 (512 boxes)

#include <cstddef>
#include <iosfwd>
#include <vector>

#include "engine/render/renderer.hpp"

namespace app {

class FrameTimes {
  public:
    void Add(double seconds) { seconds_.push_back(seconds); }
    size_t Count() const { return seconds_.size(); }
    // The nearest-rank percentile (0 to 100) in milliseconds; 0 with no frames.
    double PercentileMs(double percent) const;

  private:
    std::vector<double> seconds_;
};

// `intervals`: from one frame's start to the next's (with vsync, the display's pace);
// `work`: from a frame's start until its picture was ready (events, step and draw).
void PrintFrameReport(std::ostream& out, const FrameTimes& intervals, const FrameTimes& work,
                      const engine::FrameStats& last);

}  // namespace app
