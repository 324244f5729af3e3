#include "foundation/platform/file_system.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "foundation/file_tool.h"

namespace qTarnel {

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Some file systems, such as those of network shares, cannot refuse to replace. There the name
  // is only looked at first.
  const bool refusal_unsupported = errno == EINVAL || errno == ENOSYS;
  return refusal_unsupported && !file_tool_t::name_in_use(to) && file_tool_t::rename_file(from, to);
}

}  // namespace qTarnel
