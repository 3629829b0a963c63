/*
 * Maintains a file of newline-terminated lines in which a line is either stored whole or left out.
 * Open accepts a regular file, makes it private and cuts an unfinished last line; AppendLine then
 * writes one line at a time and has Undo cut the file back when the write or sync fails.
 * `mayBeTorn_` ties these together: while it is set, the end of the file is in doubt and
 * CutTornLine must succeed before the next write. ReadWholeLines applies the same rule when
 * reading, but leaves the file as it is.
 */
#include "engine/settings/append_file.hpp"

#include "engine/settings/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/log/log.hpp"
#include "engine/settings/file_calls.hpp"
#include "engine/settings/file_io.hpp"

namespace engine {
namespace {

// Used both to create the file and to check one that already existed.
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

// `errno` is overwritten by later calls, so callers take the error before they close, truncate or
// build a message.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string Bytes(long long count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// The size of the file up to and including its last newline (0 when it has none).
std::error_code SizeOfWholeLines(int fd, off_t size, off_t& whole) {
    // Searches backwards in blocks, so a long file with a short last line needs just one read. For
    // a size of 10000 the first block starts at 5904; a last newline at index 100 in it gives 5904
    // + 100 + 1 = 6005.
    char buffer[4096];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
        const ssize_t got = ::pread(fd, buffer, static_cast<size_t>(end - start), start);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LastError();
        if (got == 0) break;  // shrunk under us: what is left is judged again from its end
        for (ssize_t i = got - 1; i >= 0; --i) {
            if (buffer[i] == '\n') {
                whole = start + i + 1;
                return {};
            }
        }
        end = start;
    }
    // Without a newline the whole content counts as one torn line. An empty file gives 0 as well,
    // which equals its size, so nothing is cut.
    whole = 0;
    return {};
}

}  // namespace

AppendFile::~AppendFile() {
    // Takes no lock, so no other thread may still be using the object.
    if (fd_ >= 0) CurrentFileCalls().Close(fd_);
}

bool AppendFile::IsOpen() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

std::error_code AppendFile::Open(const std::filesystem::path& file, std::string& why,
                                 LineDurability durability) {
    std::lock_guard lock(mutex_);
    FileCalls& calls = CurrentFileCalls();
    // An earlier file is closed first, so a failed Open leaves the object closed even if it was
    // open before. `path_` already names the new file, which is the one later messages mention.
    if (fd_ >= 0) calls.Close(fd_);
    fd_ = -1;
    path_ = file;
    durability_ = durability;
    mayBeTorn_ = false;
    // O_NONBLOCK keeps a FIFO without a reader from blocking the open; it means nothing for a
    // regular file, the only kind kept.
    const int fd =
        calls.Open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                   kPrivateMode);
    // `O_NOFOLLOW` makes a symbolic link as the last part of the path end up here too.
    if (fd < 0) {
        const std::error_code error = LastError();
        why = "cannot open " + QuotedPath(file) + " for appending: " + error.message();
        return error;
    }
    struct stat info {};
    // Asks about the descriptor, not the path, so the file checked is the one that was opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "cannot open " + QuotedPath(file) + " for appending: it is not a regular file";
        calls.Close(fd);
        return std::make_error_code(std::errc::invalid_argument);
    }
    // The mode given to open applies only when the file is created. An existing file with mode
    // 0644 is restricted here; one with 0600 needs no call.
    if ((info.st_mode & 07777) != kPrivateMode && calls.Fchmod(fd, kPrivateMode) != 0) {
        const std::error_code error = LastError();
        why = "cannot restrict " + QuotedPath(file) + " to mode 0600: " + error.message();
        calls.Close(fd);
        return error;
    }
    // Set before the checks below because CutTornLine works on `fd_`; if one of them fails it goes
    // back to -1.
    fd_ = fd;
    mayBeTorn_ = true;
    std::error_code error = CutTornLine(why);
    // A file just made is not durable until its name is: the sync makes lines synced later
    // findable after a power cut.
    if (!error && durability_ == LineDurability::Synced && (error = SyncDirectoryOf(file))) {
        why = "cannot sync the directory of " + QuotedPath(file) + ": " + error.message();
    }
    if (error) {
        calls.Close(fd_);
        fd_ = -1;
    }
    return error;
}

// Needs `mutex_` held and `fd_` open. A file holding "one\ntwo\nthr" has 11 bytes, 8 of them in
// whole lines, so the last 3 are cut. On an error `mayBeTorn_` stays set, and AppendLine tries the
// cut again.
std::error_code AppendFile::CutTornLine(std::string& why) {
    struct stat info {};
    off_t whole = 0;
    std::error_code error;
    if (::fstat(fd_, &info) != 0) {
        error = LastError();
    } else if (!(error = SizeOfWholeLines(fd_, info.st_size, whole)) && whole < info.st_size) {
        if (CurrentFileCalls().Ftruncate(fd_, whole) != 0) {
            error = LastError();
        } else {
            Log::Warning(QuotedPath(path_) + ": cut a torn last line of " +
                         Bytes(info.st_size - whole) + ", left by a write that did not finish");
        }
    }
    if (error) {
        why = "cannot cut the torn last line of " + QuotedPath(path_) + ": " + error.message();
        return error;
    }
    mayBeTorn_ = false;
    return {};
}

std::error_code AppendFile::AppendLine(std::string_view line, std::string& why) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) {
        why = "cannot append to " + QuotedPath(path_) + ": it is not open";
        return std::make_error_code(std::errc::bad_file_descriptor);
    }
    // ReadWholeLines would return such a line as two.
    if (line.find('\n') != std::string_view::npos) {
        why = "cannot append to " + QuotedPath(path_) + ": the line holds a newline";
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Without this cut the new line would be joined to the leftover: "ab" followed by "cd\n" would
    // read back as "abcd".
    if (mayBeTorn_) {
        if (auto error = CutTornLine(why)) return error;
    }
    // This size is where Undo cuts, so it is taken after any torn line is gone and before the
    // write. The lock keeps other calls on this object from adding a line in between.
    struct stat before {};
    if (::fstat(fd_, &before) != 0) {
        const std::error_code error = LastError();
        why = "cannot append to " + QuotedPath(path_) + ": " + error.message();
        return error;
    }
    // Line and newline go out in a single write, so a line without its newline can only come from
    // a write that fell short.
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line);
    bytes += '\n';
    ssize_t written = -1;
    do {
        written = CurrentFileCalls().Write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(bytes.size())) {
        if (durability_ == LineDurability::Written || CurrentFileCalls().Fsync(fd_) == 0) return {};
        // The line may or may not be on the disk: it is cut, so that the sender's retry does
        // not store it twice.
        const std::error_code error = LastError();
        return Undo(before.st_size, error,
                    "cannot sync " + QuotedPath(path_) + ": " + error.message(), why);
    }
    // A short write sets no `errno`, so it is reported as a full disk. It is not continued but
    // undone: for "hello", 6 bytes with its newline, the message may end in "(wrote 4 of 6
    // bytes)".
    const std::error_code error =
        written < 0 ? LastError() : std::make_error_code(std::errc::no_space_on_device);
    std::string what = "cannot append to " + QuotedPath(path_) + ": " + error.message();
    if (written >= 0)
        what += " (wrote " + std::to_string(written) + " of " +
                Bytes(static_cast<long long>(bytes.size())) + ")";
    return Undo(before.st_size, error, std::move(what), why);
}

// Cuts the file back to `size` after a failed append, so the line is left out whole.
std::error_code AppendFile::Undo(off_t size, const std::error_code& error, std::string why_start,
                                 std::string& why) {
    // The caller gets the error that made the append fail, even if the cut fails as well; the
    // second failure appears only in the text.
    why = std::move(why_start);
    if (CurrentFileCalls().Ftruncate(fd_, size) == 0) {
        why += "; the line was left out";
    } else {
        mayBeTorn_ = true;
        why += "; cutting the half line failed too (" + LastError().message() +
               "), tried again before the next line";
    }
    return error;
}

std::error_code ReadWholeLines(const std::filesystem::path& file, size_t max_bytes,
                               std::vector<std::string>& lines) {
    std::string bytes;
    if (auto error = ReadWholeFile(file, max_bytes, bytes)) return error;
    // Cleared only after the read succeeded, so on an error the caller's lines are unchanged.
    lines.clear();
    size_t start = 0;
    // Empty lines are kept: "a\n\nb" gives "a" and "", and the "b" without a newline is left to
    // the warning below.
    for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        lines.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    if (start < bytes.size()) {
        Log::Warning(QuotedPath(file) + ": skipped a torn last line of " +
                     Bytes(static_cast<long long>(bytes.size() - start)) +
                     ", left by a write that did not finish");
    }
    return {};
}

}  // namespace engine
