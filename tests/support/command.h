#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

namespace qTarnel {

struct command_result_t {
  int status = -1;  // the exit code, or 128 plus the signal that ended it
  std::string out;
  std::string err;
};

// Another program, started at once. `arguments` begins with its name or path.
class process_t : no_copy {
 public:
  explicit process_t(std::vector<std::string> arguments);
  ~process_t();

  void Signal(int signal) const;
  std::string OutputSoFar() const { return ReadFile(streams_ / "out"); }
  command_result_t Wait();

 private:
  temp_folder_t streams_;
  pid_t id_ = 0;  // 0 once it has been waited for
};

inline command_result_t RunCommand(std::vector<std::string> arguments) {
  return process_t(std::move(arguments)).Wait();
}

}  // namespace qTarnel
