/*
 * Forks a child, runs a test's callback in it and carries the JSON it returns back to the parent
 * through a pipe. When the effective user is root, the parent first hands the test's files to uid
 * 65534, and the child switches to that user before the callback runs. The child writes one report
 * object holding either a result or a failure; the parent reads it to the end, reaps the child and
 * combines report and wait status into one outcome.
 */
#include "tests/engine/settings/child_process.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Returns an empty string on success, otherwise what failed. It needs root, so the parent runs it
// before the fork, and the new ownership outlasts the child.
std::string GiveToNobody(const fs::path& owned) {
    // lchown changes a symbolic link itself, so a link inside the tree does not give away the file
    // it points to.
    if (::lchown(owned.c_str(), kNobody, kNobody) != 0) return ErrnoText("chown " + owned.string());
    std::error_code error;
    for (fs::recursive_directory_iterator entry(owned, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        if (::lchown(path.c_str(), kNobody, kNobody) != 0)
            return ErrnoText("chown " + path.string());
    }
    return error ? "list " + owned.string() + ": " + error.message() : "";
}

// Supplementary groups first, then the group, then the user: afterwards nothing can be taken
// back, which is the point.
std::string DropRoot(const fs::path& owned) {
    if (::setgroups(0, nullptr) != 0) return ErrnoText("setgroups");
    if (::setgid(kNobody) != 0) return ErrnoText("setgid 65534");
    if (::setuid(kNobody) != 0) return ErrnoText("setuid 65534");
    // setuid called by root replaces the real, effective and saved ids together, so this call has
    // to fail; success would mean the drop was not final.
    if (::setuid(0) == 0) return "root could be regained after setuid";
    // The directory now belongs to this user, but each directory above it must also grant search
    // permission.
    if (::access(owned.c_str(), X_OK) != 0) {
        return ErrnoText("user nobody cannot reach " + owned.string() +
                         " (set TMPDIR to a directory every user may enter)");
    }
    return "";
}

// A pipe may take fewer bytes than offered, so the loop resumes at the first unsent byte and
// retries when a signal interrupts.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<size_t>(written);
    }
}

std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

[[noreturn]] void RunChild(int report_fd, bool drop_root, const fs::path& owned,
                           const std::function<nlohmann::json()>& body) {
    nlohmann::json report;
    const std::string failure = drop_root ? DropRoot(owned) : "";
    if (!failure.empty()) {
        report["failure"] = "cannot give up root in the child: " + failure;
    } else {
        try {
            report["result"] = body();
        } catch (const std::exception& error) {
            report["failure"] = std::string("the body threw: ") + error.what();
        }
    }
    WriteAll(report_fd, report.dump());
    // No destructors and no atexit handlers: they belong to the parent (its temporary
    // directories, GoogleTest's report).
    ::_exit(0);
}

}  // namespace

ChildOutcome RunInChild(const fs::path& owned, const std::function<nlohmann::json()>& body) {
    ChildOutcome outcome;
    const bool drop_root = ::geteuid() == 0;
    if (drop_root) outcome.failure = GiveToNobody(owned);
    int fds[2];
    if (outcome.failure.empty() && ::pipe(fds) != 0) outcome.failure = ErrnoText("pipe");
    // A failure up to here means no child exists, so exitCode stays -1 and signal stays 0.
    if (!outcome.failure.empty()) return outcome;
    std::fflush(nullptr);  // or the child would print what is buffered a second time
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], drop_root, owned, body);
    }
    ::close(fds[1]);
    if (pid < 0) {
        outcome.failure = ErrnoText("fork");
        ::close(fds[0]);
        return outcome;
    }
    // Reading comes before waitpid: a report larger than the pipe's buffer would block the child
    // in write while the parent waited for its exit. End of file arrives only because the parent
    // has closed its own write end.
    const std::string bytes = ReadAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    // With exceptions off, empty or cut-off bytes parse to a discarded value, which is not an
    // object, so a child that died early falls through to the signal check.
    const nlohmann::json report = nlohmann::json::parse(bytes, nullptr, false);
    if (report.is_object() && report.contains("result")) outcome.result = report["result"];
    if (report.is_object() && report.contains("failure")) {
        outcome.failure = report["failure"].get<std::string>();
    } else if (outcome.signal != 0) {
        outcome.failure = "the child died of signal " + std::to_string(outcome.signal);
    }
    return outcome;
}

nlohmann::json ResultInChild(const fs::path& owned, const std::function<nlohmann::json()>& body) {
    const ChildOutcome outcome = RunInChild(owned, body);
    if (outcome.failure.empty()) return outcome.result;
    ADD_FAILURE() << outcome.failure;
    return nlohmann::json::object();  // so the caller's checks fail on missing fields, not crash
}

}  // namespace engine::testing
