// The tag file, which shows that raw files are as their recorder left them, on this machine. It
// has a line for each file and each Stop:
//
//   kelvoro_01.quex: ver=2, len=10000, status=0, tag=<64 hexadecimal digits>
#pragma once

#include <map>
#include <optional>
#include <string>

#include "recording/format/appender.h"

namespace qTarnel {

// SHA-256, in lower-case hexadecimal digits.
std::string ComputeTag(bytes_t data);

class verify_record_t : no_copy {
 public:
  // Without a machine id it fails with kind 175; lines can still be appended, and say so.
  result_t Open(const std::string& tag_path);
  // Tags a closed raw file; one that does not exist gets no line. Fails when the line could not be
  // written, or with the line's status.
  result_t Append(const std::string& raw_path);
  result_t Close();

 private:
  std::optional<appender_t> file_;
  std::string machine_id_;
};

class verify_check_t : no_copy {
 public:
  // Kind 176 when the file ends in damage: bytes that are no line of text.
  result_t Load(const std::string& tag_path);
  // Kind 174 for a changed file, 168 for one without a line, 156 for one with a line that does not
  // exist. A file that neither exists nor has a line passes.
  result_t Verify(const std::string& raw_path) const;
  void Clear() { entries_.clear(); }

 private:
  struct entry_t {
    int64_t length = 0;
    std::string tag;
  };

  void ParseLine(std::string_view line);
  void ParseItem(std::string_view item, entry_t& entry);

  std::map<std::string, entry_t> entries_;  // by file name: the line with the greatest length
  int32_t version_ = 0;                     // the last one read
  std::string machine_id_;
};

}  // namespace qTarnel
