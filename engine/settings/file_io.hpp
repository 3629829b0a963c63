#pragma once
// File operations the settings store needs to survive crashes and bad disks. POSIX only.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

// Creates `directory` and any missing parents with mode 0700 (less the umask). An existing
// directory is left as it is. Fails with ENOTDIR if the path, or a parent, is not a directory.
std::error_code CreatePrivateDirectories(const std::filesystem::path& directory);

// Replaces `file` so that a crash at any moment leaves either the old or the new contents whole:
// the bytes go to "<file>.tmp" first (mode 0600), are synced, renamed over `file`, and the
// directory is synced so the rename itself is durable. On failure the temporary file is removed
// and `failed_step` says what went wrong ("write '<file>.tmp'", ...).
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    std::string& failed_step);

// Reads all of `file` into `bytes`. Fails with ENOENT if it does not exist, EISDIR for a
// directory and EFBIG if it holds more than `max_bytes`, without reading the rest.
std::error_code ReadWholeFile(const std::filesystem::path& file, size_t max_bytes,
                              std::string& bytes);

// Copies `file` to "<file>.bad", or "<file>.bad.1", ".bad.2", ... if those are taken, never
// replacing an earlier copy. Returns the path written, or an empty path if copying failed.
std::filesystem::path CopyAside(const std::filesystem::path& file, std::error_code& error);

}  // namespace engine
