#pragma once
// The moments of the start-up, for --startup-report: each phase's milliseconds and the time
// from main() to the first presented frame, printed once that frame is on screen:
//   brovik: start-up in ms: window 38.1, services 2.4, ... first frame presented at 96.3
// (main() is where the clock starts; the loader's work before it is not counted here, which
// is why the start-up benchmark times the whole process from outside).

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

class StartupReport {
  public:
    StartupReport() : started_(std::chrono::steady_clock::now()), last_(started_) {}

    // Ends the phase named `phase`, which began at the previous mark.
    void Mark(std::string phase);
    // Prints the phases and the time to now, once; later calls print nothing.
    void PrintFirstFrame(std::ostream& out);

  private:
    struct Phase {
        std::string name;
        double ms;
    };
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point last_;
    std::vector<Phase> phases_;
    bool printed_ = false;
};

}  // namespace app
