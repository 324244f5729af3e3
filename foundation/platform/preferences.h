#pragma once

#include <string>
#include <string_view>

#include "foundation/result.h"

namespace qTarnel {

// Reads the user's preferences: `key=value` lines in "tarnel/preferences" under the XDG
// configuration folder. The file is read anew each time, and the last line for a key counts.
class PreferenceReader {
 public:
  // Fails with kind 356 when the value is absent, empty or longer than 255 bytes.
  static result_t GetString(std::string_view key, std::string& out);
};

}  // namespace qTarnel
