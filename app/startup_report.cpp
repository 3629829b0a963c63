/*
 * Turns the marks of one start-up into a single printed line: each mark closes the phase since the
 * previous one, and the first frame's own mark ends the list.
 */
#include "app/startup_report.hpp"

#include <iomanip>
#include <ostream>

namespace app {

namespace {

double MsBetween(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void StartupReport::Mark(std::string phase) {
    const auto now = std::chrono::steady_clock::now();
    phases_.push_back({std::move(phase), MsBetween(last_, now)});
    last_ = now;
}

void StartupReport::PrintFirstFrame(std::ostream& out) {
    if (printed_) return;
    printed_ = true;
    // Marked before printing, so that last_ is this frame's moment and the total equals the
    // phases' sum.
    Mark("first frame");
    out << "brovik: start-up in ms:" << std::fixed << std::setprecision(1);
    for (const Phase& phase : phases_) out << " " << phase.name << " " << phase.ms << ",";
    out << " first frame presented at " << MsBetween(started_, last_) << std::endl;
    out << std::defaultfloat;
}

}  // namespace app
