#pragma once
// The device id kept in a file of the data directory, for every Device whose storage is a
// file system (a desktop's folder, a browser's IndexedDB mounted as one).
//
// The id is made once from 128 random bits and kept in "device-id" (mode 0600); a file that
// does not hold an id is replaced, with a warning, and one open to others is made 0600 again.
// When the file cannot be written the id still holds for this run.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kDeviceIdFileName = "device-id";

// The id in `directory` (empty: the data directory), made and saved there when it has none.
std::string LoadOrMakeDeviceId(std::filesystem::path directory);

}  // namespace engine
