#pragma once
// A full disk without a mount or root: a file size limit on the process.
#include <sys/resource.h>

#include <csignal>

namespace lc_test {

// Files written while it lives can grow to `bytes` and no further: a full disk without a
// mount. The writes past it fail with EFBIG, as they would with ENOSPC.
class DiskFullAt {
 public:
  explicit DiskFullAt(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~DiskFullAt() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

}  // namespace lc_test
