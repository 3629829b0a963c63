/*
 * Turns recorded frame durations, held in seconds, into one printed line in milliseconds.
 * PrintFrameReport has Spread ask for three percentiles of each list, and PercentileMs sorts a
 * copy each time, so the recorded order stays as it was.
 */
#include "app/frame_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace app {

double FrameTimes::PercentileMs(double percent) const {
    if (seconds_.empty()) return 0;
    std::vector<double> sorted = seconds_;
    std::sort(sorted.begin(), sorted.end());
    // With 10 frames the 95th percentile has rank 9.5, rounded up to 10, so index 9. Percent 0
    // gives rank 0, which the clamp raises to 1 to keep the index from wrapping.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, double(sorted.size()))) - 1;
    return sorted[index] * 1000.0;
}

namespace {

std::string Spread(const FrameTimes& times) {
    char text[128];
    std::snprintf(text, sizeof text, "median %.2f ms, 95th percentile %.2f ms, 99th %.2f ms",
                  times.PercentileMs(50), times.PercentileMs(95), times.PercentileMs(99));
    return text;
}

}  // namespace

void PrintFrameReport(std::ostream& out, const FrameTimes& intervals, const FrameTimes& work,
                      const engine::FrameStats& last) {
    out << "brovik: frame report: ";
    if (intervals.Count() > 0) {
        out << intervals.Count() << " frame times: " << Spread(intervals) << "; ";
    }
    out << work.Count() << " frames drawn, work until the picture was ready: " << Spread(work)
        << "; draw calls in the last frame: " << last.drawCalls << " (" << last.instances
        << " renderers, " << last.triangles << " triangles)\n";
}

}  // namespace app
