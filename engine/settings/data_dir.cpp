/*
 * Chooses the directory for the game's data and creates it on request. A directory given to
 * SetDataDirectory wins, then XDG_DATA_HOME, then the home directory from HOME or the user
 * database. The choice is worked out anew on each call, so an override affects only later calls.
 */
#include "engine/settings/data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path>& Override() {
    static std::optional<fs::path> directory;
    return directory;
}

// A relative value is treated as if the variable were unset, so the result never depends on the
// working directory.
std::optional<fs::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// For sessions started without HOME (some service managers do that).
std::optional<fs::path> HomeFromUserDatabase() {
    // The entry lives in storage owned by the C library that later lookups may overwrite, so
    // pw_dir is copied into a path straight away.
    const passwd* entry = getpwuid(geteuid());
    if (entry == nullptr || entry->pw_dir == nullptr) return std::nullopt;
    fs::path path(entry->pw_dir);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

void SetDataDirectory(const fs::path& directory) {
    if (directory.empty()) {
        Override().reset();
        return;
    }
    // Made absolute now, so a later change of working directory does not move the data:
    // "saves/../data" set from /work becomes /work/data.
    Override() = fs::absolute(directory).lexically_normal();
}

fs::path DataDirectory() {
    if (Override()) return *Override();
    if (auto xdg = AbsoluteFromEnvironment("XDG_DATA_HOME")) return *xdg / "brovik";
    std::optional<fs::path> home = AbsoluteFromEnvironment("HOME");
    if (!home) home = HomeFromUserDatabase();
    if (!home) {
        throw std::runtime_error(
            "cannot choose a data directory: XDG_DATA_HOME and HOME are unset or not absolute; "
            "pass --data-dir");
    }
    return *home / ".local" / "share" / "brovik";
}

fs::path EnsureDataDirectory() {
    fs::path directory = DataDirectory();
    if (std::error_code error = CreatePrivateDirectories(directory)) {
        throw std::runtime_error("cannot create data directory '" + directory.string() +
                                 "': " + error.message());
    }
    return directory;
}

}  // namespace engine
