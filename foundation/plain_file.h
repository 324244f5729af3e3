// A file that is opened only when it is a regular file under its own name: never through a link,
// and never a pipe or device, which could keep its opener waiting for ever or feed it without end.
// For the small files that a folder's names lead to and that anyone may have put there. One thread
// at a time uses an object.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"

namespace qTarnel {

class plain_file_t : no_copy {
 public:
  enum class Access {
    kRead,
    kCreateNew,  // the name must be free; nothing that exists is replaced or followed
  };

  plain_file_t(const std::string& path, Access access);
  ~plain_file_t();

  bool IsOpen() const { return descriptor_ >= 0; }
  int64_t Size() const;
  // Fills all of `buffer` from `offset`, or fails.
  result_t ReadAt(int64_t offset, writable_bytes_t buffer) const;
  // Writes all of `bytes` and waits until they are on the disk.
  result_t WriteAndSync(bytes_t bytes) const;

 private:
  int descriptor_ = -1;
};

// Whether the name leads to a regular file of its own, not through a link.
bool IsPlainFile(const std::string& path);

}  // namespace qTarnel
