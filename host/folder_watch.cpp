/*
 * Lists a folder's files with their write times to tell which were written since an earlier moment
 * and how lately, and narrows a list of logs to this process's own or to those with an error. The
 * constructor takes the first listing and both queries take a fresh one, so a watch must be built
 * before the work that it is to observe.
 */
#include "host/folder_watch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace host {

namespace fs = std::filesystem;

// List() reads folder_, so folder_ must stay declared ahead of before_ in the class, which sets
// the order of initialisation.
folder_watch_t::folder_watch_t(const fs::path& folder) : folder_(folder), before_(List()) {}

folder_watch_t::listing_t folder_watch_t::List() const {
  listing_t files;
  std::error_code gone;
  for (const fs::path& folder : {folder_, folder_ / "Audio Record"}) {
    // With an error code passed, a folder that does not exist gives no entries instead of
    // throwing, so "Audio Record" may be absent.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, gone)) {
      if (entry.is_regular_file(gone)) files[entry] = entry.last_write_time(gone);
    }
  }
  return files;
}

std::vector<fs::path> folder_watch_t::ChangedFiles() const {
  std::vector<fs::path> changed;
  for (const auto& [path, written] : List()) {
    if (!before_.contains(path) || before_.at(path) != written) changed.push_back(path);
  }
  return changed;
}

std::chrono::seconds folder_watch_t::Standstill() const {
  const auto now = fs::file_time_type::clock::now();
  // Stays at the maximum when there are no files, so an empty folder counts as standing still
  // beyond any limit.
  auto shortest = std::chrono::seconds::max();
  for (const auto& [path, written] : List()) {
    shortest = std::min(shortest, std::chrono::floor<std::chrono::seconds>(now - written));
  }
  return shortest;
}

fs::path LogFolder() {
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / "Library/Logs/DiagnosticReports";
}

namespace {

// Past its header, each line of a log is a time stamp, " : " and the text, or for a notice the time
// stamp, " notice : " and the text.
bool HoldsAnError(const fs::path& log) {
  std::ifstream file(log);
  for (std::string line; std::getline(file, line);) {
    // The first " : " decides: "10:00 notice : x" has " notice" before it and is passed over,
    // while "10:00 : x" counts as an error.
    const size_t text = line.find(" : ");
    if (line.starts_with("task ") || text == std::string::npos) continue;
    if (!std::string_view(line).substr(0, text).ends_with(" notice")) return true;
  }
  return false;
}

}  // namespace

std::vector<fs::path> WithErrors(std::vector<fs::path> logs) {
  std::erase_if(logs, [](const fs::path& log) { return !HoldsAnError(log); });
  return logs;
}

std::vector<fs::path> OwnLogs(std::vector<fs::path> logs) {
  // The underscore keeps process 234 from claiming a log that ends in "_1234.log".
  const std::string ending = '_' + std::to_string(getpid()) + ".log";
  std::erase_if(logs, [&](const fs::path& log) { return !log.native().ends_with(ending); });
  return logs;
}

}  // namespace host
