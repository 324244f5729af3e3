// File-system calls whose form differs between operating systems.
#pragma once

#include <string>

namespace qTarnel {

// Moves a file to a name that nothing has yet, in one step, so that a file another process
// creates meanwhile is never replaced. False, and nothing moved, when the name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace qTarnel
