/*
 * Looks a key up by scanning the preferences file to its end, each match replacing the one before.
 */
#include "foundation/platform/preferences.h"

#include "foundation/file.h"
#include "foundation/platform/system_info.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr size_t kMaxValueLength = 255;

}  // namespace

result_t PreferenceReader::GetString(std::string_view key, std::string& out) {
  out.clear();
  io_read_t file(GetPreferencesDir() + "preferences");
  for (std::string line; file.ReadLine(line);) {
    const std::string_view setting = line;
    const size_t equals = setting.find('=');
    // Only the first '=' splits a line: `a = b=c` gives `a` the value `b=c`.
    if (equals != std::string_view::npos && TrimBlanks(setting.substr(0, equals)) == key) {
      out = TrimBlanks(setting.substr(equals + 1));
    }
  }
  // Only the last match is measured; an earlier, shorter one does not step in.
  if (out.size() > kMaxValueLength) out.clear();
  return out.empty() ? Result(Kind::kNoPreference) : kOk;
}

}  // namespace qTarnel
