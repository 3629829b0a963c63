#include "engine/platform/desktop_device.hpp"

#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/platform/config.hpp"
#include "engine/settings/data_dir.hpp"
#include "engine/settings/file_io.hpp"
#include "engine/settings/utf8.hpp"

extern char** environ;

namespace engine {
namespace {

// 32 hex digits and a newline, with room to spare for the corruption we want to recognise.
constexpr size_t kMaxIdFileBytes = 64;

std::string NewDeviceId() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled < sizeof bytes) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 0x0f];
    }
    return id;
}

// The id identifies this installation to the publisher, so only its owner may read it. A new
// file is written 0600; one that an older build or a copy left readable by others is tightened.
void KeepPrivate(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    constexpr fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
    std::error_code error;
    const fs::perms mode = fs::status(file, error).permissions();
    if (error || mode == kPrivate) return;
    fs::permissions(file, kPrivate, fs::perm_options::replace, error);
    if (error) {
        Log::Warning("cannot make device id file " + QuotedPath(file) +
                     " private (mode 0600): " + error.message());
    }
}

// Reaps xdg-open so it leaves no zombie, and reports a failure it exits with.
void WatchOpener(pid_t pid, std::string shownUrl) {
    std::thread([pid, shownUrl = std::move(shownUrl)] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        Log::Warning("xdg-open could not open " + shownUrl + " (exit status " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    }).detach();
}

}  // namespace

DesktopDevice::DesktopDevice(Engine& engine, std::filesystem::path idDirectory)
    : engine_(engine), idDirectory_(std::move(idDirectory)) {}

std::string DesktopDevice::UniqueDeviceId() {
    if (id_.empty()) id_ = LoadOrMakeId();
    return id_;
}

std::string DesktopDevice::LoadOrMakeId() {
    std::filesystem::path directory = idDirectory_;
    try {
        if (directory.empty()) directory = EnsureDataDirectory();
    } catch (const std::exception& failure) {
        Log::Warning("no data directory for the device id (" + EscapeForLog(failure.what(), 300) +
                     "); the id lasts for this run only");
        return NewDeviceId();
    }
    const std::filesystem::path file = directory / kIdFileName;
    RemoveStaleTemporaries(file);

    std::string bytes;
    const std::error_code readError = ReadWholeFile(file, kMaxIdFileBytes, bytes);
    if (!readError) {
        std::string_view text = bytes;
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (IsDeviceId(text)) {
            KeepPrivate(file);
            return std::string(text);
        }
        Log::Warning("device id file " + QuotedPath(file) +
                     " does not hold 32 lower-case hex digits; replacing it with a new id");
    } else if (readError == std::errc::file_too_large) {
        Log::Warning("device id file " + QuotedPath(file) + " is larger than " +
                     std::to_string(kMaxIdFileBytes) +
                     " bytes, the cap for a device id file; replacing it with a new id");
    } else if (readError != std::errc::no_such_file_or_directory &&
               readError != std::errc::not_a_directory) {
        Log::Warning("cannot read device id file " + QuotedPath(file) + ": " + readError.message() +
                     "; making a new id");
    }

    std::string id = NewDeviceId();
    std::string failedStep;
    std::error_code writeError = CreatePrivateDirectories(directory);
    if (!writeError) writeError = WriteFileAtomically(file, id + "\n", failedStep);
    if (writeError) {
        Log::Warning("cannot save the device id in " + QuotedPath(file) + ": " +
                     (failedStep.empty() ? "" : EscapeForLog(failedStep, 300) + ": ") +
                     writeError.message() + "; the id lasts for this run only");
    }
    return id;
}

void DesktopDevice::QueryAdvertisingId(AdvertisingIdCallback done) {
    if (done) done("", false, "unsupported");
}

std::string DesktopDevice::PackageIdentifier() {
    return engine_.GetService<Config>().GetString(ConfigKey::kPackageIdentifier);
}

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
