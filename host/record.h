#pragma once

#include <string>

#include "host/module.h"

namespace host {

struct record_options_t {
  std::string folder;
  std::string name;
  int seconds = 24;
  int participants = 4;
};

// Records a made-up meeting, faster than real time. False when Ctrl-C ended it early.
bool Record(const module_t& module, const record_options_t& options);

}  // namespace host
