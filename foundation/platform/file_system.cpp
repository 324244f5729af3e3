#include "foundation/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/file_tool.h"

namespace qTarnel {

int OpenWithoutWaiting(const std::string& path, int flags) {
  const int descriptor = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
  if (descriptor < 0) return -1;
  struct stat status;
  // A folder stays, as reading it fails at once. Reads and writes then wait as they always do.
  if (fstat(descriptor, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) ||
      fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Some file systems, such as those of network shares, cannot refuse to replace. There the name
  // is only looked at first.
  const bool refusal_unsupported = errno == EINVAL || errno == ENOSYS;
  return refusal_unsupported && !file_tool_t::name_in_use(to) && file_tool_t::rename_file(from, to);
}

}  // namespace qTarnel
