#pragma once
// Runs part of a test in a forked child process, for what the test process itself must not do:
// give up root, lower its resource limits, or die in the middle of a write.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine::testing {

struct ChildOutcome {
    nlohmann::json result;  // what the body returned; null if it did not return
    int exitCode = -1;      // -1 unless the child exited
    int signal = 0;         // the signal that ended the child, 0 if it exited
    std::string failure;    // why the body could not run or finish, empty if it could
};

// Runs `body` in a forked child and hands back what it returned. When the tests run as root (as
// they do in CI), `owned` (a test's directory and everything in it) is first given to the
// unprivileged user "nobody" (uid and gid 65534) and the child becomes that user for good, so
// file permissions bind the store as they bind the game on a player's device; a non-root run
// keeps its own user. The body runs in another process: it must not use GoogleTest assertions,
// it returns what the parent is to check.
ChildOutcome RunInChild(const std::filesystem::path& owned,
                        const std::function<nlohmann::json()>& body);

// RunInChild for bodies that are meant to return: a child that failed or died is a test failure
// (reported here) and gives an empty object.
nlohmann::json ResultInChild(const std::filesystem::path& owned,
                             const std::function<nlohmann::json()>& body);

}  // namespace engine::testing
