// File-system calls whose form differs between operating systems.
#pragma once

#include <sys/types.h>

#include <string>

namespace qTarnel {

// As for any file that the system creates: read and write for all, less the umask.
inline constexpr mode_t kNewFileMode = 0666;

// Opens a file with the flags of open(2), and closes it on exec. Never waits: a pipe, whose open
// would wait for its other end, is refused, and so are a socket and a device, which never end.
// -1 when refused or not opened.
int OpenWithoutWaiting(const std::string& path, int flags);

// Moves a file to a name that nothing has yet, in one step, so that a file another process
// creates meanwhile is never replaced. False, and nothing moved, when the name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace qTarnel
