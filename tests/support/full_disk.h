// Disks that are full, or nearly so, for as long as a scope lasts.
#pragma once

#include <sys/resource.h>

#include <cstdint>

#include "foundation/no_copy.h"

namespace qTarnel {

// A write that would take any file of this process beyond `bytes` fails, as on a full disk.
class file_size_limit_t : no_copy {
 public:
  explicit file_size_limit_t(uint64_t bytes);
  ~file_size_limit_t();

 private:
  rlimit previous_{};
};

// Every volume claims to have this much room.
class free_space_t : no_copy {
 public:
  explicit free_space_t(uint64_t mebibytes);
  ~free_space_t();
};

}  // namespace qTarnel
