// An advisory lock on a file, by which recorders and converters keep out of each other's way, in
// one process or in several. It ends with this object, or with its process.
//
// A file that is missing, or on a volume without locks, counts as free.
#pragma once

#include <string>

#include "foundation/no_copy.h"

namespace qTarnel {

class file_lock_t : no_copy {
 public:
  explicit file_lock_t(const std::string& path);
  ~file_lock_t();

  // Waits while the file is locked exclusively.
  void LockShared();
  // False while anyone else holds a lock on the file.
  bool TryLockExclusively();

 private:
  const int descriptor_;
};

}  // namespace qTarnel
