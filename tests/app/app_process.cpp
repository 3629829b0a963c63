/*
 * Starts a program with fork and exec and collects its exit code and output. A pid_ of 0 or more
 * marks a child not yet reaped; Wait reaps it and resets the mark to -1, which makes a later Stop
 * or the destructor do nothing. RunApp waits before it reads the output, so the app has ended by
 * then.
 */
#include "tests/app/app_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "tests/support/temp_dir.hpp"

namespace app::test {

AppProcess::AppProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                       const std::vector<std::string>& launcher)
    : output_(workDir / "app-output.txt") {
    // Everything the child needs is made before the fork: after it only exec-safe calls run.
    std::vector<std::string> words = launcher;
    // After a launcher's words the app's path is just another argument; without a launcher it is
    // the program itself.
    words.push_back(BROVIK_APP_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    const std::string program = words.front();
    std::vector<char*> argv;
    // These pointers lead into `words`, which must not change from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** v = environ; *v; ++v) {
        const std::string_view variable(*v);
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=")) {
            variables.emplace_back(variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string dir = workDir.string();
    const std::string out = output_.string();

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Opened before chdir, so a relative workDir still resolves against the parent's folder.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execvpe(program.c_str(), argv.data(), envp.data());
        // Reached only when exec fails. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
}

AppProcess::~AppProcess() {
    Stop();
}

int AppProcess::Wait() {
    if (pid_ < 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void AppProcess::Stop() {
    if (pid_ < 0) return;
    kill(pid_, SIGKILL);
    Wait();
}

std::string AppProcess::Output() const {
    return engine::testing::ReadBytes(output_);
}

AppRun RunApp(const std::vector<std::string>& args, const std::filesystem::path& workDir,
              const std::vector<std::string>& launcher) {
    AppProcess app(args, workDir, launcher);
    AppRun run;
    run.exitCode = app.Wait();
    run.output = app.Output();
    return run;
}

}  // namespace app::test
