#pragma once
// The system calls through which the engine writes its files (settings, device id, event logs):
// one narrow seam, so that a test can stop, fail or "cut the power" under a save at any step.
//
//   class FullDisk : public engine::FileCalls {
//       ssize_t Write(int, const void*, size_t) override { errno = ENOSPC; return -1; }
//   };
//   FullDisk disk;
//   engine::ScopedFileCalls use(disk);  // every write in this scope fails
//
// The base class makes the real calls, so a double overrides only what it changes and calls the
// base for the rest. Production never installs anything: each call costs one indirect call on top
// of a system call. Reading is not part of the seam; what a save leaves behind is read back with
// the real calls. POSIX only.

#include <sys/types.h>

#include <cstddef>

namespace engine {

class FileCalls {
  public:
    virtual ~FileCalls() = default;

    // Each is the POSIX call of the same name: -1 and errno on failure.
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, size_t size);
    virtual int Fsync(int fd);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Ftruncate(int fd, off_t size);
};

// The calls in use: the real ones unless a ScopedFileCalls is alive.
FileCalls& CurrentFileCalls();

// Routes every file write of the process through `calls` while it lives, then restores what was
// in use before. Meant for tests; install it before the threads that write start.
class ScopedFileCalls {
  public:
    explicit ScopedFileCalls(FileCalls& calls);
    ~ScopedFileCalls();
    ScopedFileCalls(const ScopedFileCalls&) = delete;
    ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

  private:
    FileCalls* previous_;
};

}  // namespace engine
