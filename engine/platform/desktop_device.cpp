/*
 * Checks a URL, starts xdg-open on it, and takes the region from the locale variables. OpenUrl
 * checks and spawns on the calling thread, then gives the child's pid to a detached thread that
 * waits for it, so a slow opener does not hold up the caller.
 */
#include "engine/platform/desktop_device.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/platform/device_id_file.hpp"
#include "engine/settings/utf8.hpp"

extern char** environ;

namespace engine {
namespace {

// Reaps xdg-open so it leaves no zombie, and reports a failure it exits with.
void WatchOpener(pid_t pid, std::string shownUrl) {
    std::thread([pid, shownUrl = std::move(shownUrl)] {
        int status = 0;
        // A signal can end the wait early with EINTR, which says nothing about the child, so that
        // case waits again.
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        Log::Warning("xdg-open could not open " + shownUrl + " (exit status " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }).detach();
}

}  // namespace

std::string DesktopDevice::LocaleRegion() {
    return RegionFromLocale(MessagesLocaleFromEnvironment());
}

bool DesktopDevice::OpenUrl(std::string url) {
    const std::string shown = "'" + EscapeForLog(url) + "'";
    if (const std::string why = WhyUrlCannotBeOpenedOn(url, PlatformName()); !why.empty()) {
        Log::Warning("OpenUrl refused " + shown + ": " + why);
        return false;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), url.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, so the message below is made
    // from `failure`, not from errno.
    const int failure = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (failure != 0) {
        Log::Warning("OpenUrl cannot start xdg-open for " + shown + ": " +
                     std::generic_category().message(failure));
        return false;
    }
    WatchOpener(pid, shown);
    return true;
}

}  // namespace engine
