#include "tests/support/files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace qTarnel {

namespace fs = std::filesystem;

temp_folder_t::temp_folder_t() : path_(fs::temp_directory_path() / "tarnel-test-XXXXXX") {
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("cannot create " + path_);
  path_ += '/';
}

temp_folder_t::~temp_folder_t() {
  if (std::getenv("TARNEL_KEEP_TEST_FILES") != nullptr) {
    std::cerr << "kept " << path_ << '\n';
    return;
  }
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ostringstream contents;
  contents << std::ifstream(path, std::ios::binary).rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, std::string_view contents) {
  fs::create_directories(fs::path(path).parent_path());
  if (!(std::ofstream(path, std::ios::binary) << contents << std::flush)) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::vector<std::string> ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code no_such_folder;
  for (const auto& entry : fs::recursive_directory_iterator(folder, no_such_folder)) {
    if (!entry.is_directory()) names.push_back(entry.path().lexically_relative(folder));
  }
  std::ranges::sort(names);
  return names;
}

std::string ReadLogs() {
  const std::string folder = std::string(std::getenv("HOME")) + "/Library/Logs/DiagnosticReports/";
  std::string logs;
  for (const std::string& name : ListFiles(folder)) logs += ReadFile(folder + name);
  return logs;
}

reads_t SystemReadsSoFar() {
  const std::string counts = ReadFile("/proc/self/io");
  const auto count = [&](const std::string& field) {
    return std::stoull(counts.substr(counts.find(field) + field.size()));
  };
  return {.calls = count("syscr: "), .bytes = count("rchar: ")};
}

}  // namespace qTarnel
