#include "foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

std::unique_ptr<file_lock_t> file_lock_t::CreateFile(const std::string& path) {
  constexpr mode_t kNewFileMode = 0666;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<file_lock_t>(new file_lock_t(descriptor));
}

bool file_lock_t::Names(const std::string& path) const {
  struct stat locked;
  struct stat named;
  return IsOpen() && fstat(descriptor_, &locked) == 0 && stat(path.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

void file_lock_t::LockExclusively() {
  while (IsOpen() && flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) continue;
}

bool file_lock_t::TryLockExclusivelyForSure() {
  return IsOpen() && flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

void file_lock_t::LockShared() {
  while (descriptor_ >= 0 && flock(descriptor_, LOCK_SH) != 0 && errno == EINTR) continue;
}

bool file_lock_t::TryLockExclusively() {
  return descriptor_ < 0 || flock(descriptor_, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

}  // namespace qTarnel
