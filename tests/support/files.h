// Folders and files for tests, handled without the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/no_copy.h"

namespace qTarnel {

// A new, empty folder that is removed with all it holds. Set TARNEL_KEEP_TEST_FILES to keep it.
class temp_folder_t : no_copy {
 public:
  temp_folder_t();
  ~temp_folder_t();

  // Ends in '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

// Empty when there is no such file.
std::string ReadFile(const std::string& path);
// Creates the folders on the way.
void WriteFile(const std::string& path, std::string_view contents);
// The files in a folder and below, by their relative paths, sorted.
std::vector<std::string> ListFiles(const std::string& folder);

// All that this test's runs have logged so far.
std::string ReadLogs();

// What this process has read through the system so far: in read calls, and in bytes.
struct reads_t {
  uint64_t calls;
  uint64_t bytes;
};
reads_t SystemReadsSoFar();

}  // namespace qTarnel
