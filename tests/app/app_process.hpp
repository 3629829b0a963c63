#pragma once
// Runs the built brovik app as a child process of a test, its stdout and stderr going to one
// file, in a folder of the test's choosing.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace app::test {

class AppProcess {
  public:
    // Starts the app with `args` in `workDir`; the output lands in workDir/app-output.txt.
    // The app sees no display (DISPLAY and WAYLAND_DISPLAY are taken out of its environment),
    // so it runs headless wherever the tests run, unless `launcher` (a command found on the
    // PATH, such as xvfb-run and its options) starts it and gives it one.
    AppProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
               const std::vector<std::string>& launcher = {});
    // Stops the app if it still runs.
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    // Waits for the app to end; its exit code (128 + signal when a signal ended it).
    int Wait();
    // Ends a running app (SIGKILL) and waits for it.
    void Stop();
    std::string Output() const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path output_;
};

// Runs the app to its end; the exit code and everything it printed.
struct AppRun {
    int exitCode = -1;
    std::string output;
};
AppRun RunApp(const std::vector<std::string>& args, const std::filesystem::path& workDir,
              const std::vector<std::string>& launcher = {});

}  // namespace app::test
