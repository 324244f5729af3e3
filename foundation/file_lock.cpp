#include "foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qTarnel {

file_lock_t::file_lock_t(const std::string& path)
    : descriptor_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

file_lock_t::~file_lock_t() {
  if (descriptor_ < 0) return;
  // Closing alone would leave the lock with any child that the host has forked meanwhile.
  flock(descriptor_, LOCK_UN);
  close(descriptor_);
}

void file_lock_t::LockShared() {
  while (descriptor_ >= 0 && flock(descriptor_, LOCK_SH) != 0 && errno == EINTR) continue;
}

bool file_lock_t::TryLockExclusively() {
  return descriptor_ < 0 || flock(descriptor_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace qTarnel
