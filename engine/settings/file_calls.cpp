/*
 * Passes file operations to the POSIX functions through an object that can be swapped at run time.
 * CurrentFileCalls picks the installed object, or one shared instance making the real calls when
 * the pointer is null.
 */
#include "engine/settings/file_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace engine {
namespace {

FileCalls& RealCalls() {
    static FileCalls real;
    return real;
}

// Null stands for the real calls, so the pointer needs no run-time initialisation and
// CurrentFileCalls works even before main.
std::atomic<FileCalls*> current{nullptr};

}  // namespace

int FileCalls::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t FileCalls::Write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}
int FileCalls::Fsync(int fd) {
    return ::fsync(fd);
}
int FileCalls::Close(int fd) {
    return ::close(fd);
}
int FileCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int FileCalls::Unlink(const char* path) {
    return ::unlink(path);
}
int FileCalls::Fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int FileCalls::Ftruncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}

FileCalls& CurrentFileCalls() {
    FileCalls* calls = current.load(std::memory_order_acquire);
    return calls ? *calls : RealCalls();
}

// The exchange installs `calls` and fetches the previous object in one step. Nested scopes must
// end in reverse order, since each puts back what it found.
ScopedFileCalls::ScopedFileCalls(FileCalls& calls)
    : previous_(current.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedFileCalls::~ScopedFileCalls() {
    current.store(previous_, std::memory_order_release);
}

}  // namespace engine
