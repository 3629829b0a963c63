/*
 * Wraps POSIX calls so that a failed one comes back as a std::error_code for the caller to report.
 * A save runs in a fixed order (directories, synced temporary file, rename, directory sync), and
 * each step starts only if the one before it succeeded. Reads and writes retry when a signal
 * interrupts them, and reading ends at the first zero-byte result. No state is kept between calls;
 * each open descriptor belongs to a local owner that closes it on every return path.
 */
#include "engine/settings/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Copies errno into a value, so a close or unlink that runs afterwards cannot change the error
// reported.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Owns one descriptor; a negative number means the open failed. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a file opened in
// between.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closing is where some filesystems (NFS) finally report a failed write, so it is checked.
    std::error_code Close() {
        const int fd = fd_;
        // Ownership ends even if the close fails: Linux frees the number anyway, so a second close
        // by the destructor could hit another file.
        fd_ = -1;
        if (::close(fd) != 0) return LastError();
        return {};
    }

  private:
    int fd_;
};

// A write may take fewer bytes than offered, so the view shrinks by what was taken: if 60 of 100
// bytes go out, the next call offers the last 40. Empty input succeeds without a call.
std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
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
    // A bare name such as "settings.json" has an empty parent, which open and stat would reject,
    // so "." stands in for it.
    fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
    fs::path result = file;
    result += std::string(suffix);
    return result;
}

std::error_code SyncDirectory(const fs::path& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return LastError();
    // Some filesystems cannot sync a directory at all; there is nothing better to do there.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) return LastError();
    return fd.Close();
}

std::error_code EnsureDirectory(const fs::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return std::make_error_code(std::errc::not_a_directory);
    }
    // Only a missing name leads on to mkdir; other failures, such as a parent that is a plain file
    // (ENOTDIR), are returned.
    if (errno != ENOENT) return LastError();
    if (::mkdir(directory.c_str(), 0700) == 0 || errno == EEXIST) return {};
    return LastError();
}

std::error_code WriteAndSync(const fs::path& temporary, std::string_view bytes,
                             std::string& failed_step) {
    const std::string name = "'" + temporary.string() + "'";
    FileDescriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.IsOpen()) {
        failed_step = "create " + name;
        return LastError();
    }
    // A leftover from an earlier crash keeps its old mode through O_CREAT.
    if (::fchmod(fd.Get(), S_IRUSR | S_IWUSR) != 0) {
        failed_step = "set the mode of " + name;
        return LastError();
    }
    if (auto error = WriteAll(fd.Get(), bytes)) {
        failed_step = "write " + name;
        return error;
    }
    // The bytes must be on disk before the caller renames the file; otherwise a crash could leave
    // the final name pointing at empty or partial contents.
    if (::fsync(fd.Get()) != 0) {
        failed_step = "sync " + name;
        return LastError();
    }
    if (auto error = fd.Close()) {
        failed_step = "close " + name;
        return error;
    }
    return {};
}

}  // namespace

std::error_code CreatePrivateDirectories(const fs::path& directory) {
    fs::path prefix;
    // For "/a/b" this visits "/", "/a" and "/a/b", so each parent exists before its child is made.
    for (const fs::path& component : directory) {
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
    // The suffix keeps the temporary file in the target's own directory, as rename cannot cross
    // filesystems.
    const fs::path temporary = WithSuffix(file, ".tmp");
    if (auto error = WriteAndSync(temporary, bytes, failed_step)) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::error_code error = LastError();
        failed_step = "rename '" + temporary.string() + "' to '" + file.string() + "'";
        ::unlink(temporary.c_str());
        return error;
    }
    // The rename has already happened, so an error here means the new contents are in place but
    // might not survive a power loss.
    if (auto error = SyncDirectory(directory)) {
        failed_step = "sync directory '" + directory.string() + "'";
        return error;
    }
    return {};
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
        // Checked before appending, so `bytes` stays within the limit and a file of exactly
        // `max_bytes` passes. Counting the bytes read also covers a file that grows meanwhile.
        if (bytes.size() + static_cast<size_t>(got) > max_bytes) {
            bytes.clear();
            return std::make_error_code(std::errc::file_too_large);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

fs::path CopyAside(const fs::path& file, std::error_code& error) {
    FileDescriptor source(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) {
        error = LastError();
        return {};
    }
    constexpr int kMaxCopies = 1000;
    // Tries ".bad", then ".bad.1" up to ".bad.999". The source is read only once a name has been
    // taken, so one open at offset zero serves all attempts.
    for (int n = 0; n < kMaxCopies; ++n) {
        const fs::path copy =
            WithSuffix(file, n == 0 ? std::string(".bad") : ".bad." + std::to_string(n));
        // O_EXCL makes "is the name free" and "take it" one step, so no earlier copy is lost.
        FileDescriptor target(
            ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!target.IsOpen()) {
            if (errno == EEXIST) continue;
            error = LastError();
            return {};
        }
        error = CopyContents(source.Get(), target.Get());
        if (!error && ::fsync(target.Get()) != 0) error = LastError();
        if (!error) error = target.Close();
        // An incomplete copy is removed, since it would look like a good one and keep its name
        // taken.
        if (error) {
            ::unlink(copy.c_str());
            return {};
        }
        return copy;
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

}  // namespace engine
