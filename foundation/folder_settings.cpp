#include "foundation/folder_settings.h"

#include <algorithm>
#include <utility>

#include "foundation/file_tool.h"

namespace qTarnel {
namespace {

bool AssignExistingFolder(std::string& target, std::string_view text) {
  std::string folder(text);
  if (!file_tool_t::normalize_dir(folder)) return false;
  target = std::move(folder);
  return true;
}

std::string WithoutSlashes(std::string_view text) {
  std::string safe(text);
  std::ranges::replace(safe, '/', '_');
  return safe;
}

}  // namespace

bool folder_settings_t::SetSourceFolder(std::string_view folder) {
  return AssignExistingFolder(recording_folder, folder);
}

bool folder_settings_t::SetOutputFolder(std::string_view folder) {
  return AssignExistingFolder(output_folder, folder);
}

void folder_settings_t::SetName(std::string_view name) {
  name_prefix = WithoutSlashes(name);
  if (!name.empty()) name_prefix += '_';
}

void folder_settings_t::SetNameSuffix(std::string_view suffix) {
  name_suffix = WithoutSlashes(suffix);
}

std::string folder_settings_t::SourcePath(std::string_view file_name) const {
  return (recording_folder + name_prefix).append(file_name);
}

std::string folder_settings_t::OutputPath(std::string_view file_name) const {
  return (output_folder + name_prefix).append(file_name);
}

}  // namespace qTarnel
