// An advisory lock on a file, by which recorders and converters keep out of each other's way, in
// one process or in several. It ends with this object, or with its process.
//
// A recorder holds its media file exclusively from Start to Stop. A converter holds it shared, and
// only while it removes the raw files, so a recorder that finds it taken can tell the two apart.
// A muxer creates the ".tmp" of its output and holds it exclusively until the file has its name.
//
// A file that is missing, or on a volume without locks, counts as free.
#pragma once

#include <memory>
#include <string>

#include "foundation/no_copy.h"

namespace qTarnel {

enum class IfMissing { kCountAsFree, kCreate };

class file_lock_t : no_copy {
 public:
  explicit file_lock_t(const std::string& path, IfMissing if_missing = IfMissing::kCountAsFree);
  ~file_lock_t();

  // Creates the file, which must not exist yet, and locks it exclusively, waiting while anyone
  // else holds a lock on it. Null when it could not be created, with errno telling why.
  static std::unique_ptr<file_lock_t> CreateLocked(const std::string& path);

  // False while anyone else holds a lock on the file.
  bool TryLockExclusively();
  // True only when the lock was taken: a missing file, or a volume without locks, cannot tell.
  bool TryLockExclusivelyForSure();
  // False while anyone else holds the file exclusively.
  bool TryLockShared();
  // False once the file locked here has been removed or replaced at `path`: a lock on it would
  // keep nobody out.
  bool IsAt(const std::string& path) const;

 private:
  explicit file_lock_t(int descriptor) : descriptor_(descriptor) {}
  bool IsOpen() const { return descriptor_ >= 0; }
  bool TryLock(int operation);

  const int descriptor_;
};

}  // namespace qTarnel
