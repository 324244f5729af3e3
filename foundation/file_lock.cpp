/*
 * Locks through flock on a descriptor of its own, so two objects in one process exclude each other
 * just as two processes do. TryLock treats a file that could not be opened, or a lock call that
 * the system rejects, as free, while TryLockExclusivelyForSure does not. The destructor gives back
 * both the lock and the descriptor.
 */
#include "foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/platform/file_system.h"

namespace qTarnel {
namespace {

// Never waits for a pipe's other end.
int OpenFor(const std::string& path, int create_flags) {
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | create_flags, kNewFileMode);
}

}  // namespace

file_lock_t::file_lock_t(const std::string& path, IfMissing if_missing)
    : descriptor_(OpenFor(path, if_missing == IfMissing::kCreate ? O_CREAT : 0)) {}

file_lock_t::~file_lock_t() {
  if (!IsOpen()) return;
  // Closing alone would leave the lock with any child that the host has forked meanwhile.
  flock(descriptor_, LOCK_UN);
  close(descriptor_);
}

bool file_lock_t::TryLockExclusively() { return TryLock(LOCK_EX); }

bool file_lock_t::TryLockShared() { return TryLock(LOCK_SH); }

bool file_lock_t::TryLock(int operation) {
  if (!IsOpen()) return true;
  while (flock(descriptor_, operation | LOCK_NB) != 0) {
    // EWOULDBLOCK alone means that someone else holds the lock. An interrupted call is tried
    // again, and another error counts as free.
    if (errno != EINTR) return errno != EWOULDBLOCK;
  }
  return true;
}

std::unique_ptr<file_lock_t> file_lock_t::CreateLocked(const std::string& path) {
  // The file is visible before it is locked, so someone else may get a lock first; that is why the
  // call below waits.
  const int descriptor = OpenFor(path, O_CREAT | O_EXCL);
  if (descriptor < 0) return nullptr;
  while (flock(descriptor, LOCK_EX) != 0 && errno == EINTR) continue;
  return std::unique_ptr<file_lock_t>(new file_lock_t(descriptor));
}

bool file_lock_t::TryLockExclusivelyForSure() {
  return IsOpen() && flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

bool file_lock_t::IsAt(const std::string& path) const {
  struct stat locked = {};
  struct stat named = {};
  if (!IsOpen()) return true;
  // Device and inode together identify a file, so a new file under the old name compares as
  // different.
  return fstat(descriptor_, &locked) == 0 && stat(path.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace qTarnel
