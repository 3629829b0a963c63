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
// the bytes go to a new temporary file beside it first, are synced, renamed over `file`, and the
// directory is synced so the rename itself is durable. The temporary file gets a fresh random
// name "<file>.tmp.<12 hex digits>" and is created with O_EXCL | O_NOFOLLOW and mode 0600, so
// nothing planted under a guessable name (a link to another file, say) is ever written through.
// On failure the temporary file is removed and `failed_step` says what went wrong
// ("write '<file>.tmp.…'", ...).
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                    std::string& failed_step);

// Removes the temporary files that WriteFileAtomically leaves beside `file` when the process dies
// mid-write, and "<file>.tmp", the name earlier versions used. Only names of that shape are
// touched, and links are removed, never followed. Failures are ignored: a leftover costs only
// disk space.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Syncs the directory holding `file`, so that a name just made there (a new file, a rename)
// survives a power cut. A filesystem that cannot sync directories counts as done.
std::error_code SyncDirectoryOf(const std::filesystem::path& file);

// Reads all of `file` into `bytes`. Fails with ENOENT if it does not exist, EISDIR for a
// directory and EFBIG if it holds more than `max_bytes`, without reading the rest.
std::error_code ReadWholeFile(const std::filesystem::path& file, size_t max_bytes,
                              std::string& bytes);

// Copies `file` to "<file>.bad", or "<file>.bad.1", ".bad.2", ... if those are taken, never
// replacing an earlier copy. Returns the path written, or an empty path if copying failed.
std::filesystem::path CopyAside(const std::filesystem::path& file, std::error_code& error);

// Renames `file` to the first free name of the same series as CopyAside, never replacing an
// earlier copy. Unlike copying this works on a file the process may not read, and keeps its bytes,
// owner and mode as they are. Returns the new path, or an empty path if the move failed.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::error_code& error);

// True for an existing regular file (following links); false for anything else or on errors.
bool IsRegularFile(const std::filesystem::path& file);

}  // namespace engine
