// An advisory lock on a file, by which recorders and converters keep out of each other's way, in
// one process or in several. It ends with this object, or with its process.
//
// A file that is missing, or on a volume without locks, counts as free.
#pragma once

#include <memory>
#include <string>

#include "foundation/no_copy.h"

namespace qTarnel {

class file_lock_t : no_copy {
 public:
  explicit file_lock_t(const std::string& path);
  ~file_lock_t();

  // Creates the file, which must not exist yet. Null when it could not, with errno telling why.
  static std::unique_ptr<file_lock_t> CreateFile(const std::string& path);

  bool IsOpen() const { return descriptor_ >= 0; }
  // Whether the path still leads to the file that this object locks.
  bool Names(const std::string& path) const;

  // Waits while the file is locked exclusively.
  void LockShared();
  // Waits while anyone else holds a lock on the file.
  void LockExclusively();
  // False while anyone else holds a lock on the file.
  bool TryLockExclusively();
  // True only when the lock was taken: a missing file, or a volume without locks, cannot tell.
  bool TryLockExclusivelyForSure();

 private:
  explicit file_lock_t(int descriptor) : descriptor_(descriptor) {}

  const int descriptor_;
};

}  // namespace qTarnel
