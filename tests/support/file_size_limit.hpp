#pragma once
// A full disk on a real file: while alive, this process may not grow any file past `bytes`
// (RLIMIT_FSIZE), with SIGXFSZ ignored so that it is not killed for trying. A write that
// crosses the limit comes back short, and the next one fails with EFBIG, just as a disk that
// fills up gives a short write and then ENOSPC. The limit covers every file the process writes,
// so keep it alive only around the writes under test.

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace engine::testing {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
        savedSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
            ::signal(SIGXFSZ, savedSignal_);
            throw std::runtime_error("setrlimit RLIMIT_FSIZE failed");
        }
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

}  // namespace engine::testing
