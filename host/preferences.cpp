/*
 * Looks up one key=value setting in a text file under the user's configuration folder and tells
 * whether it is set to zero. The file is read afresh on each call, so an edit counts from the next
 * call on.
 */
#include "host/preferences.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace host {
namespace {

namespace fs = std::filesystem;

std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  // Text made up of blanks alone ends up empty: min turns npos into the whole length, and npos + 1
  // in the next line wraps to 0.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

fs::path PreferencesFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of ~/.config.
  const fs::path base = config != nullptr && config[0] == '/'
                            ? fs::path(config)
                            : fs::path(home != nullptr ? home : "") / ".config";
  return base / "tarnel/preferences";
}

// The last line that sets it counts.
std::string Preference(std::string_view key) {
  std::ifstream file(PreferencesFile());
  std::string value;
  for (std::string line; std::getline(file, line);) {
    const std::string_view setting = line;
    const size_t equals = setting.find('=');
    if (equals != std::string_view::npos && TrimBlanks(setting.substr(0, equals)) == key) {
      value = TrimBlanks(setting.substr(equals + 1));
    }
  }
  return value;
}

}  // namespace

bool CleanTempIsOff() {
  constexpr int kDecimal = 10;
  const std::string value = Preference("CleanTemp");
  // A missing file or key leaves the value empty, which does not count as off, while text without
  // a leading number parses as 0 and does.
  return !value.empty() && std::strtoll(value.c_str(), nullptr, kDecimal) == 0;
}

}  // namespace host
