#pragma once

#include <string>
#include <vector>

#include "host/module.h"

namespace host {

struct convert_options_t {
  std::vector<std::string> folders;
  std::string output_folder;  // each recording's own when empty
  std::string name;
  std::string suffix;
  bool keep_raw_files = false;
  bool skip_verification = false;
};

// Converts every folder, also after one has failed. True when none did.
bool Convert(const module_t& module, const convert_options_t& options);

}  // namespace host
