#pragma once
// Where the game keeps what it writes on the device (settings, progress).
//
// Follows the XDG base directory rules: $XDG_DATA_HOME/brovik when XDG_DATA_HOME is an absolute
// path (relative values are ignored, as XDG demands), otherwise $HOME/.local/share/brovik.
// The app's --data-dir replaces both through SetDataDirectory.

#include <filesystem>

namespace engine {

// A relative path is resolved against the current directory now, so a later change of the
// working directory does not move the data. An empty path drops the override.
void SetDataDirectory(const std::filesystem::path& directory);

// Throws std::runtime_error if no override is set and neither XDG_DATA_HOME nor HOME
// (nor the user database) gives an absolute home directory.
std::filesystem::path DataDirectory();

// DataDirectory(), created with mode 0700 (missing parents too) if it does not exist.
// Throws std::runtime_error naming the path if it cannot be created or is not a directory.
std::filesystem::path EnsureDataDirectory();

}  // namespace engine
