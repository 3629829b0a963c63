/*
 * Reads, replaces and sets aside whole files, reporting failures as errno-based error codes. A
 * save creates missing directories, writes and syncs a temporary file in the target's directory,
 * renames it over the target and then syncs that directory; each step relies on the one before it
 * having finished. Setting aside tries numbered names until one can be taken exclusively, either
 * by copying or by renaming. Writes, syncs and the save's own rename go through CurrentFileCalls,
 * whereas reading calls the system directly.
 */
#include "engine/settings/file_io.hpp"

#include "engine/settings/file_calls.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOldTemporarySuffix = ".tmp";
constexpr std::string_view kTemporaryInfix = ".tmp.";
// Shared by RandomHexDigits and IsTemporaryName: if the two disagreed on the length, leftovers of
// a crashed save would no longer be recognised and removed.
constexpr size_t kRandomDigits = 12;

// Reads errno, so it has to run straight after the failed call, before an unlink or a close can
// overwrite the value.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Owns a descriptor and closes it on every way out of a scope. The destructor drops the result of
// closing, so a writer calls Close itself to learn of a late write error.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) CurrentFileCalls().Close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closing is where some filesystems (NFS) finally report a failed write, so it is checked.
    std::error_code Close() {
        const int fd = fd_;
        // Given up before the call, whatever its result: the destructor would otherwise close the
        // number a second time, and by then it may belong to a file another thread has opened.
        fd_ = -1;
        if (CurrentFileCalls().Close(fd) != 0) return LastError();
        return {};
    }

  private:
    int fd_;
};

// Repeats until everything is written, since write() may take only part. If 4 of 10 bytes go out,
// the next round offers the remaining 6. An interrupted call is repeated with the same bytes.
std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = CurrentFileCalls().Write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

std::error_code CopyContents(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (got == 0) return {};
        if (auto error = WriteAll(to, std::string_view(buffer, static_cast<size_t>(got)))) {
            return error;
        }
    }
}

fs::path DirectoryOf(const fs::path& file) {
    fs::path parent = file.parent_path();
    // A bare name such as "a.json" has an empty parent, which open() and stat() would refuse; "."
    // names the same directory.
    return parent.empty() ? fs::path(".") : parent;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    // `+=` extends the last name itself, giving "a.json.bad"; `/=` would make the suffix an entry
    // inside a directory called "a.json".
    result += std::string(suffix);
    return result;
}

std::error_code SyncDirectory(const fs::path& directory) {
    FileCalls& calls = CurrentFileCalls();
    FileDescriptor fd(calls.Open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.IsOpen()) return LastError();
    // Some filesystems cannot sync a directory at all; there is nothing better to do there.
    if (calls.Fsync(fd.Get()) != 0 && errno != EINVAL) return LastError();
    return fd.Close();
}

std::error_code EnsureDirectory(const fs::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return std::make_error_code(std::errc::not_a_directory);
    }
    if (errno != ENOENT) return LastError();
    // EEXIST counts as success because another process may have made the directory between stat()
    // and mkdir().
    if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return {};
    return LastError();
}

std::string RandomHexDigits() {
    static_assert(kRandomDigits <= 16);
    std::uint64_t value = 0;
    if (::getentropy(&value, sizeof value) != 0) {  // also in the web build's C library
        // Hardly ever happens; the names then need only differ, since O_EXCL keeps any name safe.
        static std::atomic<std::uint64_t> counter{0};
        // The process id sits above 24 bits of counter, so both fall within the 48 bits that are
        // kept. Process 5 with counter 3 gives 0x5000003, which becomes "000005000003".
        value = (static_cast<std::uint64_t>(::getpid()) << 24) + counter++;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    // Skips the first 4 of 16 digits and keeps the low 12, where the fallback value above has its
    // changing part.
    return std::string(digits + 16 - kRandomDigits, kRandomDigits);
}

bool IsHexDigits(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// "<base>.tmp" or "<base>.tmp.<12 lower-case hex digits>".
bool IsTemporaryName(std::string_view name, std::string_view base) {
    // For base "a.json", the name "a.json.tmp.0123456789ab" leaves ".tmp.0123456789ab" and then 12
    // digits, so it matches. "a.json.tmp.old" and "a.json.bad" do not, and stay untouched.
    if (!name.starts_with(base)) return false;
    name.remove_prefix(base.size());
    if (name == kOldTemporarySuffix) return true;
    if (!name.starts_with(kTemporaryInfix)) return false;
    name.remove_prefix(kTemporaryInfix.size());
    return name.size() == kRandomDigits && IsHexDigits(name);
}

// A fresh name, created exclusively: O_EXCL refuses any existing entry, links included, so a
// link planted at the name cannot redirect the write; O_NOFOLLOW says the same a second time.
std::error_code CreateTemporary(const fs::path& file, fs::path& temporary, int& fd) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temporary = WithSuffix(file, std::string(kTemporaryInfix) + RandomHexDigits());
        fd = CurrentFileCalls().Open(temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     S_IRUSR | S_IWUSR);
        if (fd >= 0) return {};
        // Only a name already taken is worth another try; a full disk or a missing permission
        // would fail the same way with any name. `temporary` keeps the last name tried, for the
        // caller's message.
        if (errno != EEXIST) return LastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// Sets the mode before the first byte is written, so the contents are not exposed under other
// permissions. The sync must succeed before the caller renames the file, or a power cut could
// leave the final name pointing at missing data. Removing the temporary file after a failure is
// left to the caller.
std::error_code WriteAndSync(FileDescriptor& fd, const fs::path& temporary, std::string_view bytes,
                             std::string& failed_step) {
    const std::string name = "'" + temporary.string() + "'";
    // The umask may have taken bits off 0600; the file is private whatever it says.
    FileCalls& calls = CurrentFileCalls();
    if (calls.Fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0) {
        failed_step = "set the mode of " + name;
        return LastError();
    }
    if (auto error = WriteAll(fd.Get(), bytes)) {
        failed_step = "write " + name;
        return error;
    }
    if (calls.Fsync(fd.Get()) != 0) {
        failed_step = "sync " + name;
        return LastError();
    }
    if (auto error = fd.Close()) {
        failed_step = "close " + name;
        return error;
    }
    return {};
}

// The series runs ".bad", ".bad.1", ".bad.2": the first copy carries no number.
fs::path AsideName(const fs::path& file, int n) {
    return WithSuffix(file, n == 0 ? std::string(".bad") : ".bad." + std::to_string(n));
}

// Offers "<file>.bad", "<file>.bad.1", ... to `claim` until it takes one; `claim` fails with
// EEXIST for a name already in use, so "is the name free" and "take it" are one step and no
// earlier copy is lost.
template <typename Claim>
fs::path ClaimAsideName(const fs::path& file, std::error_code& error, Claim claim) {
    constexpr int kMaxCopies = 1000;
    for (int n = 0; n < kMaxCopies; ++n) {
        const fs::path aside = AsideName(file, n);
        error = claim(aside);
        if (!error) return aside;
        // Any other failure, such as a read-only disk, would recur for each further name, so the
        // search ends and `error` keeps the cause.
        if (error != std::errc::file_exists) return {};
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

// Copies from the descriptor's current position into a file that must not exist yet. The copy
// counts only once it is synced and closed without an error.
std::error_code CopyInto(int source, const fs::path& copy) {
    FileCalls& calls = CurrentFileCalls();
    FileDescriptor target(calls.Open(
        copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    // A name already taken fails here, before anything is read from `source`, so the attempt under
    // the next name still copies from the first byte.
    if (!target.IsOpen()) return LastError();
    std::error_code error = CopyContents(source, target.Get());
    if (!error && calls.Fsync(target.Get()) != 0) error = LastError();
    if (!error) error = target.Close();
    // A partial copy must not stay behind, where it could be taken for a complete one. This runs
    // only after the open succeeded, so it removes the file made here and not an earlier copy.
    if (error) calls.Unlink(copy.c_str());
    return error;
}

std::error_code RenameWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifndef __EMSCRIPTEN__  // the web's C library has no renameat2; link() below does the same
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // Only these two errors mean that the call or its flag is unsupported and lead on to link().
    // EEXIST is returned, so that ClaimAsideName moves on to the next name.
    if (errno != EINVAL && errno != ENOSYS) return LastError();
#endif
    // A filesystem without RENAME_NOREPLACE: link() refuses an existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return LastError();
    // For a moment the file has both names. If the old one cannot be removed, the new one is taken
    // away again, so a failed move leaves the file under its original name alone.
    if (::unlink(from.c_str()) != 0) {
        const std::error_code error = LastError();
        ::unlink(to.c_str());
        return error;
    }
    return {};
}

}  // namespace

std::error_code CreatePrivateDirectories(const fs::path& directory) {
    fs::path prefix;
    for (const fs::path& component : directory) {
        // Grows the path one component at a time: "/a/b" is checked as "/", "/a" and "/a/b", so
        // each parent exists before its child is made.
        prefix /= component;
        if (auto error = EnsureDirectory(prefix)) return error;
    }
    return {};
}

std::error_code WriteFileAtomically(const fs::path& file, std::string_view bytes,
                                    std::string& failed_step) {
    const fs::path directory = DirectoryOf(file);
    if (auto error = CreatePrivateDirectories(directory)) {
        failed_step = "create directory '" + directory.string() + "'";
        return error;
    }
    fs::path temporary;
    int raw_fd = -1;
    if (auto error = CreateTemporary(file, temporary, raw_fd)) {
        failed_step = "create a temporary file '" + temporary.string() + "'";
        return error;
    }
    // Takes over the raw descriptor, so it is closed on the early returns below as well.
    // WriteAndSync closes it on success, before the rename.
    FileDescriptor fd(raw_fd);
    FileCalls& calls = CurrentFileCalls();
    if (auto error = WriteAndSync(fd, temporary, bytes, failed_step)) {
        calls.Unlink(temporary.c_str());
        return error;
    }
    if (calls.Rename(temporary.c_str(), file.c_str()) != 0) {
        const std::error_code error = LastError();
        failed_step = "rename '" + temporary.string() + "' to '" + file.string() + "'";
        calls.Unlink(temporary.c_str());
        return error;
    }
    // The new contents already stand under `file` here. An error now means only that the rename
    // may not outlast a power cut, and there is no temporary file left to remove.
    if (auto error = SyncDirectory(directory)) {
        failed_step = "sync directory '" + directory.string() + "'";
        return error;
    }
    return {};
}

std::error_code SyncDirectoryOf(const fs::path& file) {
    return SyncDirectory(DirectoryOf(file));
}

std::error_code ReadWholeFile(const fs::path& file, size_t max_bytes, std::string& bytes) {
    bytes.clear();
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return LastError();
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return LastError();
        }
        if (got == 0) return {};
        // Checked before appending, so `bytes` does not grow past the limit. With a limit of 100,
        // 80 bytes held and 30 just read, 110 is too many and the result is emptied; exactly 100
        // is accepted.
        if (bytes.size() + static_cast<size_t>(got) > max_bytes) {
            bytes.clear();
            return std::make_error_code(std::errc::file_too_large);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

void RemoveStaleTemporaries(const fs::path& file) {
    const std::string base = file.filename().string();
    // With an empty base, IsTemporaryName would match a plain ".tmp" entry that belongs to no
    // particular file.
    if (base.empty()) return;
    std::error_code error;
    // A directory that cannot be opened, or an error while stepping on, ends the loop without an
    // exception.
    for (fs::directory_iterator entry(DirectoryOf(file), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path& path = entry->path();
        if (IsTemporaryName(path.filename().string(), base)) {
            CurrentFileCalls().Unlink(path.c_str());
        }
    }
}

fs::path CopyAside(const fs::path& file, std::error_code& error) {
    // Opened once for all the names tried, so the attempts all copy the same file even if the path
    // is replaced meanwhile.
    FileDescriptor source(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) {
        error = LastError();
        return {};
    }
    return ClaimAsideName(file, error,
                          [&source](const fs::path& copy) { return CopyInto(source.Get(), copy); });
}

fs::path MoveAside(const fs::path& file, std::error_code& error) {
    fs::path moved = ClaimAsideName(file, error, [&file](const fs::path& aside) {
        return RenameWithoutReplacing(file, aside);
    });
    // Best effort: should the move not survive a crash, the file is simply still in its place.
    if (!moved.empty()) SyncDirectory(DirectoryOf(file));
    return moved;
}

bool IsRegularFile(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace engine
