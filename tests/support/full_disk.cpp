/*
 * Makes writes fail beyond a size, or volumes report a chosen free space, until the scope object
 * is destroyed. Both settings hold for the whole process.
 */
#include "tests/support/full_disk.h"

#include <sys/statvfs.h>

#include <atomic>
#include <csignal>

namespace qTarnel {
namespace {

constexpr int64_t kRealFreeSpace = -1;
constexpr uint64_t kMebibyte = 1 << 20;

std::atomic<int64_t> claimed_mebibytes = kRealFreeSpace;

}  // namespace

file_size_limit_t::file_size_limit_t(uint64_t bytes) {
  // By default this signal ends the process; ignored, it lets the write fail with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &previous_);
  // The hard limit stays, since an unprivileged process could not raise it again.
  const rlimit limit = {.rlim_cur = bytes, .rlim_max = previous_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

file_size_limit_t::~file_size_limit_t() { setrlimit(RLIMIT_FSIZE, &previous_); }

free_space_t::free_space_t(uint64_t mebibytes) { claimed_mebibytes = mebibytes; }

free_space_t::~free_space_t() { claimed_mebibytes = kRealFreeSpace; }

extern "C" int __real_statvfs64(const char* path, struct statvfs* volume);

extern "C" int __wrap_statvfs64(const char* path, struct statvfs* volume) {
  const int result = __real_statvfs64(path, volume);
  if (const int64_t claimed = claimed_mebibytes; claimed != kRealFreeSpace) {
    volume->f_frsize = kMebibyte;
    volume->f_bavail = claimed;
  }
  return result;
}

}  // namespace qTarnel
