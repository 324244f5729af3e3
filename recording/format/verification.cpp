#include "recording/format/verification.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <vector>

#include "foundation/file_tool.h"
#include "foundation/platform/system_info.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr int32_t kTagVersion = 2;
constexpr int32_t kRoundingUpVersion = 1;
constexpr int64_t kSampleSize = 1792;
constexpr int64_t kSampleAlignment = 16;
constexpr std::string_view kAfterName = ": ver=";
constexpr result_t kNoMachineId = Result(0x1D8, Kind::kNoMachineId);

// What a tag is the digest of.
struct fingerprint_block_t {
  int32_t version = 0;
  uint8_t reserved[12] = {};
  char machine_id[240] = {};
  uint8_t sample[kSampleSize] = {};  // the middle of the file
};
static_assert(sizeof(fingerprint_block_t) == 2048 && offsetof(fingerprint_block_t, sample) == 256);

struct fingerprint_t {
  int64_t length;
  result_t status;  // of reading the sample
  std::string tag;
};

fingerprint_t TakeFingerprint(io_read_t& file, int32_t version, std::string_view machine_id) {
  const int64_t size = file.Size();
  const int64_t length = size > 0 ? size : kSampleSize;
  const int64_t sample_size = std::min(length, kSampleSize);
  const int64_t middle = (length - sample_size) / 2;
  file.SeekTo(version == kRoundingUpVersion ? RoundUp(middle, kSampleAlignment)
                                            : middle - middle % kSampleAlignment);

  fingerprint_block_t block = {.version = version};
  machine_id.copy(block.machine_id, sizeof(block.machine_id) - 1);
  const result_t status = file.Read(std::span(block.sample).first(sample_size));
  return {length, status, ComputeTag(BytesOf(block))};
}

// Hands each line of the file to `take`, without its '\n', and whether it is damage: it holds a
// zero byte, or it is longer than any line that a recorder writes, and then only its start comes.
// The file is read in blocks, so that gigabytes of damage cost no more time than reading them, and
// no memory.
template <typename Take>
void ForEachLine(io_read_t& file, Take take) {
  constexpr int64_t kBlockSize = int64_t{1} << 20;
  constexpr size_t kLongestLine = 64 * 1024;
  const int64_t size = file.Size();
  std::vector<char> block;
  std::string line;
  bool is_too_long = false;
  const auto take_line = [&] {
    take(std::string_view(line), is_too_long || line.find('\0') != std::string::npos);
    line.clear();
    is_too_long = false;
  };
  for (int64_t position = 0; position < size; position += std::ssize(block)) {
    block.resize(std::min(kBlockSize, size - position));
    if (Failed(file.Read(WritableBytesAt(block.data(), std::ssize(block))))) break;
    for (std::string_view rest(block.data(), block.size()); !rest.empty();) {
      const size_t end = rest.find('\n');
      const std::string_view piece = rest.substr(0, end);
      is_too_long = is_too_long || line.size() + piece.size() > kLongestLine;
      line.append(piece.substr(0, kLongestLine - line.size()));
      if (end == std::string_view::npos) break;
      take_line();
      rest.remove_prefix(end + 1);
    }
  }
  if (!line.empty()) take_line();
}

bool EndsInMidLine(const std::string& path) {
  io_read_t file(path);
  char last = '\n';
  return file.Seek(-1, SeekOrigin::kEnd) && Succeeded(file.Read(WritableBytesOf(last))) &&
         last != '\n';
}

// A recording's name is free text. Reading its line loses the blanks in front, and all up to a
// line break; so files are looked up without those too.
std::string EntryName(std::string_view file_name) {
  return std::string(TrimBlanks(file_name.substr(file_name.rfind('\n') + 1)));
}

// What follows `key` in `item`; nothing when the item lacks the key.
std::optional<std::string_view> ValueOf(std::string_view item, std::string_view key) {
  const size_t place = item.find(key);
  if (place == std::string_view::npos) return std::nullopt;
  return item.substr(place + key.size());
}

// Leaves `number` alone unless the text starts with one.
template <std::integral T>
void ParseNumber(std::string_view text, T& number) {
  text = TrimBlanks(text);
  std::from_chars(text.data(), text.data() + text.size(), number);
}

}  // namespace

std::string ComputeTag(bytes_t data) {
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(data.data(), data.size(), digest.data());
  std::string tag;
  for (const uint8_t byte : digest) tag += Format("%02x", byte);
  return tag;
}

result_t verify_record_t::Open(const std::string& tag_path) {
  file_.emplace(std::make_unique<io_write_t>(tag_path, WriteMode::kAppendUnbuffered));
  if (!file_->IsOpen()) {
    file_.reset();
    return Result(0x49, Kind::kNotOpen);
  }
  // The remains of a line that a crash cut short must not become part of the next one's name.
  if (EndsInMidLine(tag_path)) file_->Gather(TextBytes("\n"));
  machine_id_ = GetPlatformUUID().value_or("");
  return machine_id_.empty() ? kNoMachineId : kOk;
}

result_t verify_record_t::Append(const std::string& raw_path) {
  if (!file_) return Result(0x5D, Kind::kBadArgument);
  io_read_t raw_file(raw_path);
  if (!raw_file.IsOpen()) return kOk;

  fingerprint_t print = TakeFingerprint(raw_file, kTagVersion, machine_id_);
  if (Succeeded(print.status) && machine_id_.empty()) {
    print.status = Result(0x71, Kind::kBadArgument);
  }
  const std::string line = file_tool_t::base_name(raw_path).append(kAfterName) +
                           Format("%d, len=%" PRId64 ", status=%u, tag=%s\n", kTagVersion,
                                  print.length, print.status, print.tag.c_str());
  file_->Gather(TextBytes(line));
  return FirstFailure(file_->Commit(), print.status);
}

result_t verify_record_t::Close() {
  const result_t result = file_ ? file_->Close() : kOk;
  file_.reset();
  return result;
}

result_t verify_check_t::Load(const std::string& tag_path) {
  io_read_t file(tag_path);
  if (!file.IsOpen()) return Result(0x9D, Kind::kNotOpen);
  bool ends_in_damage = false;
  ForEachLine(file, [&](std::string_view line, bool is_damaged) {
    if (!TrimBlanks(line).empty()) ends_in_damage = is_damaged;
    if (!is_damaged && line.find(kRawFileStem) != std::string_view::npos) ParseLine(line);
  });
  // What the last Stop wrote is lost in it.
  if (ends_in_damage) return Result(0x9E, Kind::kDamagedRecording);
  machine_id_ = GetPlatformUUID().value_or("");
  return machine_id_.empty() ? kNoMachineId : kOk;
}

void verify_check_t::ParseLine(std::string_view line) {
  // A name may hold any text, but no item holds a ':'.
  const size_t name_end = line.rfind(':');
  const std::string name = EntryName(line.substr(0, name_end));
  if (name.empty()) return;

  entry_t entry;
  for (std::string_view items = line.substr(name_end + 1); !items.empty();) {
    const std::string_view item = items.substr(0, items.find(','));
    ParseItem(TrimBlanks(item), entry);
    items.remove_prefix(std::min(item.size() + 1, items.size()));
  }
  const auto [stored, is_new] = entries_.try_emplace(name, entry);
  if (!is_new && entry.length >= stored->second.length) stored->second = entry;
}

void verify_check_t::ParseItem(std::string_view item, entry_t& entry) {
  if (const auto version = ValueOf(item, "ver=")) {
    ParseNumber(*version, version_);
  } else if (const auto length = ValueOf(item, "len=")) {
    ParseNumber(*length, entry.length);
  } else if (const auto tag = ValueOf(item, "tag="); tag && !tag->empty()) {
    entry.tag = *tag;
  }
}

result_t verify_check_t::Verify(const std::string& raw_path) const {
  if (machine_id_.empty()) return Result(0xDB, Kind::kBadArgument);
  const std::string name = EntryName(file_tool_t::base_name(raw_path));
  const auto found = entries_.find(name);
  io_read_t raw_file(raw_path);
  // A file that was recorded and is gone would take its part of the meeting with it, and a
  // conversion would then remove the others.
  if (!raw_file.IsOpen()) return found == entries_.end() ? kOk : Result(0xE6, Kind::kFileMissing);

  if (name.empty()) return Result(0xE4, Kind::kBadArgument);
  if (found == entries_.end()) return Result(0xE8, Kind::kBadArgument);
  const entry_t& entry = found->second;
  if (entry.tag.empty()) return Result(0xEC, Kind::kBadArgument);

  const fingerprint_t print = TakeFingerprint(raw_file, version_, machine_id_);
  if (print.length != entry.length) return Result(0xF1, Kind::kTagMismatch);
  return print.tag == entry.tag ? kOk : Result(0x107, Kind::kTagMismatch);
}

}  // namespace qTarnel
