#include "foundation/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace qTarnel {

name_record_t MakeNameRecord(std::string_view text) {
  name_record_t record{};
  record.length = std::min(text.size() + 1, sizeof(record.text));
  SetFieldText(record.text, text);
  return record;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

std::string WithFinalSlash(std::string folder) {
  if (!folder.ends_with('/')) folder += '/';
  return folder;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text(std::max(std::vsnprintf(nullptr, 0, format, arguments), 0), '\0');
  va_end(arguments);

  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace qTarnel
