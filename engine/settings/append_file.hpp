#pragma once
// Files that only ever grow by whole lines (event logs, received reports), kept whole when the
// disk fills up. POSIX only.
//
//   AppendFile events;
//   std::string why;
//   if (auto error = events.Open(path, why)) Log::Warning(why);
//   if (auto error = events.AppendLine(json, why)) Log::Warning(why);  // the line is not there
//
// A line goes out in one write() on an O_APPEND descriptor. A write that fails or comes back
// short (a full disk, a file-size limit) is undone by cutting the file back to its size before
// the write, so no half line is left for the next one to be glued onto. A torn last line left by
// something else (a crash in the middle of a write) is cut when the file is opened. Readers use
// ReadWholeLines, which skips a torn last line should there still be one.
//
// By default a line is in the file once AppendLine returns, and a power cut may still take the
// last lines with it. LineDurability::Synced makes each line durable before AppendLine returns
// (one fsync a line, and the directory synced when the file is opened, for a file just made):
// for records whose sender is told they are kept.
//
// The lines may carry identifiers, so the file is created with mode 0600 and an existing one is
// narrowed to that. One process writes a file at a time; in it, any thread may append.

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

enum class LineDurability { Written, Synced };

class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `file` for appending, creating it if needed (its directory must exist). Symbolic
    // links and anything but a regular file are refused. A torn last line is cut, with a
    // warning naming the file. On failure `why` names the file and the problem.
    std::error_code Open(const std::filesystem::path& file, std::string& why,
                         LineDurability durability = LineDurability::Written);
    bool IsOpen() const;
    const std::filesystem::path& Path() const { return path_; }

    // Appends `line` and a newline. `line` must not hold a newline itself (EINVAL). A short
    // write is reported as ENOSPC; with LineDurability::Synced so is a failed sync. On failure
    // the file is as it was before the call and `why` names the file and the problem.
    std::error_code AppendLine(std::string_view line, std::string& why);

  private:
    std::error_code CutTornLine(std::string& why);
    std::error_code Undo(off_t size, const std::error_code& error, std::string why_start,
                         std::string& why);

    mutable std::mutex mutex_;
    int fd_ = -1;
    std::filesystem::path path_;
    LineDurability durability_ = LineDurability::Written;
    // A failed write could not be undone: the file may end in a half line, cut before the next.
    bool mayBeTorn_ = false;
};

// Reads the lines of `file`, each without its newline. A last line without a newline is a
// write that never finished: it is left out, with a warning naming the file. Fails as
// ReadWholeFile does (ENOENT, EISDIR, EFBIG beyond `max_bytes`).
std::error_code ReadWholeLines(const std::filesystem::path& file, size_t max_bytes,
                               std::vector<std::string>& lines);

}  // namespace engine
