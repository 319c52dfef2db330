// Limits of the test process that make the system refuse a write, restored when the test ends.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace testing_support {

// While it lives, no file of the process grows past maxBytes: a write beyond fails with EFBIG
// (the signal the system would send for it is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t maxBytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = maxBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace testing_support
