#include "foundation/text.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>

namespace qTarnel {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The well-formed byte sequences of UTF-8, by their first byte. A second byte must lie in its row's
// range, which rules out overlong forms, surrogates and what lies above U+10FFFF; any later byte in
// 0x80 to 0xBF. First bytes in no row begin no character.
struct lead_byte_t {
  uint8_t first;
  uint8_t last;
  size_t length;
  uint8_t low_second;
  uint8_t high_second;
};
constexpr uint8_t kLowContinuation = 0x80;
constexpr uint8_t kHighContinuation = 0xBF;
constexpr std::array<lead_byte_t, 9> kLeadBytes = {{
    {0x00, 0x7F, 1, 0, 0},
    {0xC2, 0xDF, 2, kLowContinuation, kHighContinuation},
    {0xE0, 0xE0, 3, 0xA0, kHighContinuation},
    {0xE1, 0xEC, 3, kLowContinuation, kHighContinuation},
    {0xED, 0xED, 3, kLowContinuation, 0x9F},
    {0xEE, 0xEF, 3, kLowContinuation, kHighContinuation},
    {0xF0, 0xF0, 4, 0x90, kHighContinuation},
    {0xF1, 0xF3, 4, kLowContinuation, kHighContinuation},
    {0xF4, 0xF4, 4, kLowContinuation, 0x8F},
}};

std::optional<lead_byte_t> LeadByte(uint8_t byte) {
  for (const lead_byte_t& lead : kLeadBytes) {
    if (byte >= lead.first && byte <= lead.last) return lead;
  }
  return std::nullopt;
}

// How many bytes from the start make a whole character; nothing when they do not, with `stretch`
// set to the bytes that a reader would take as one broken character.
std::optional<size_t> CharacterLength(std::string_view text, size_t& stretch) {
  stretch = 1;
  const std::optional<lead_byte_t> lead = LeadByte(static_cast<uint8_t>(text[0]));
  if (!lead) return std::nullopt;
  for (size_t i = 1; i < lead->length; ++i, ++stretch) {
    if (i >= text.size()) return std::nullopt;
    const auto byte = static_cast<uint8_t>(text[i]);
    const uint8_t low = i == 1 ? lead->low_second : kLowContinuation;
    const uint8_t high = i == 1 ? lead->high_second : kHighContinuation;
    if (byte < low || byte > high) return std::nullopt;
  }
  return lead->length;
}

}  // namespace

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

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  while (!text.empty()) {
    size_t stretch = 0;
    if (const std::optional<size_t> length = CharacterLength(text, stretch)) {
      valid += text.substr(0, *length);
      text.remove_prefix(*length);
    } else {
      valid += kReplacementCharacter;
      text.remove_prefix(stretch);
    }
  }
  return valid;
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
