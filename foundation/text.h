// Small text helpers, above all for the fixed-size fields of records.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/memory.h"
#include "tarnel/common.h"

namespace qTarnel {

// The field up to its terminator, or all of it when it has none.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

// A text that does not fit leaves the field empty: half a path would name the wrong file.
template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
  field[0] = '\0';
  SafeStrCopy(field, N, text.data(), text.size());
}

name_record_t MakeNameRecord(std::string_view text);

// Without the spaces at either end; tabs and other white space stay.
std::string_view TrimBlanks(std::string_view text);

std::string WithFinalSlash(std::string folder);

// The text with each stretch that is not UTF-8 (a stray byte, a character cut short, an overlong
// form, a surrogate, a code point above U+10FFFF) replaced by U+FFFD, one for each longest stretch
// that could begin a character, as readers of UTF-8 count them.
std::string ValidUtf8(std::string_view text);

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

}  // namespace qTarnel
