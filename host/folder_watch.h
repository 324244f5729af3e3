// What changed in a folder: the logs that a conversion wrote, and whether its output still grows.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

namespace host {

// Remembers the files of a folder, and of its "Audio Record", as they were at construction.
class folder_watch_t {
 public:
  explicit folder_watch_t(const std::filesystem::path& folder);

  std::vector<std::filesystem::path> ChangedFiles() const;
  // How long ago any of the files was last written.
  std::chrono::seconds Standstill() const;

 private:
  using listing_t = std::map<std::filesystem::path, std::filesystem::file_time_type>;

  listing_t List() const;

  std::filesystem::path folder_;
  listing_t before_;
};

std::filesystem::path LogFolder();
// Those of the logs that this process wrote.
std::vector<std::filesystem::path> OwnLogs(std::vector<std::filesystem::path> logs);
// Those that hold an error. A notice, marked as one, says what the conversion chose, and lost
// nothing.
std::vector<std::filesystem::path> WithErrors(std::vector<std::filesystem::path> logs);

}  // namespace host
