// The check that every MP4 or M4A file passes before it takes its final name.
#include <array>
#include <cerrno>

#include "foundation/file.h"
#include "foundation/file_tool.h"
#include "foundation/log.h"

namespace qTarnel {
namespace {

// A box the walk expects, with the sites its failures report. For ftyp, seeking and reading share
// 0x1AB, so the result alone does not tell those two apart.
struct expected_box_t {
  std::string_view type;
  uint16_t seek_site;
  uint16_t read_site;
  uint16_t type_site;
  uint16_t size_site;
};

enum Box { kFtyp, kFree, kMoov, kMdat, kBoxCount };

// Indexed by Box, so the rows must stay in the order of the enum.
constexpr std::array<expected_box_t, kBoxCount> kExpectedBoxes = {{
    {"ftyp", 0x1AB, 0x1AB, 0x1AE, 0x1B0},
    {"free", 0x1B2, 0x1B6, 0x1B9, 0x1BB},
    {"moov", 0x1BD, 0x1C1, 0x1C4, 0x1C6},
    {"mdat", 0x1C8, 0x1CC, 0x1CF, 0x1D6},
}};

constexpr size_t kLargeHeaderSize = 16;
constexpr uint32_t kSizeFollowsType = 1;

// What the walk saw, for the log.
struct findings_t {
  std::array<uint64_t, kBoxCount> sizes{};
  uint32_t last_size_field = 0;
  uint32_t last_type = 0;
};

result_t ReadBoxSize(io64_read_t& file, int64_t offset, Box box, findings_t& findings) {
  const expected_box_t& expected = kExpectedBoxes[box];
  std::array<uint8_t, kLargeHeaderSize> header;
  if (!file.SeekTo(offset)) return Result(expected.seek_site, Kind::kMp4IoError);
  if (Failed(file.Read(header))) return Result(expected.read_site, Kind::kMp4IoError);

  byte_reader_t reader(header);
  findings.last_size_field = reader.ReadBigEndian<uint32_t>();
  const bytes_t type = reader.Take(sizeof(uint32_t));
  // Both fields are noted before the type is judged, so the log shows what stood in place of the
  // expected box.
  findings.last_type = byte_reader_t(type).ReadBigEndian<uint32_t>();
  if (AsText(type) != expected.type) return Result(expected.type_site, Kind::kWrongType);

  // A size field of 1 puts the real size into the 8 bytes after the type. That form is accepted
  // for mdat alone; elsewhere the 1 is taken as the size itself, and the next box then fails on
  // its type.
  const bool large = box == kMdat && findings.last_size_field == kSizeFollowsType;
  findings.sizes[box] = large ? reader.ReadBigEndian<uint64_t>() : findings.last_size_field;
  return kOk;
}

result_t WalkBoxes(const std::string& path, findings_t& findings) {
  io64_read_t file(path);
  if (!file.IsOpen()) return Result(0x1A2, Kind::kMp4IoError);

  const int64_t file_size = file.Size();
  int64_t offset = 0;
  for (const Box box : {kFtyp, kFree, kMoov, kMdat}) {
    QTN_RETURN_IF_FAILED(ReadBoxSize(file, offset, box, findings));
    const uint64_t rest = file_size - offset;
    // The first three boxes must leave room for another, while mdat must end the file exactly:
    // with 1000 bytes and 32, 8 and 160 taken, mdat must say 800. The bound also keeps the next
    // offset inside the file.
    const bool fits = box == kMdat ? findings.sizes[box] == rest : findings.sizes[box] < rest;
    if (!fits) return Result(kExpectedBoxes[box].size_site, Kind::kBadSize);
    offset += static_cast<int64_t>(findings.sizes[box]);
  }
  return kOk;
}

}  // namespace

result_t file_tool_t::check_mp4(const std::string& path) {
  findings_t found;
  const result_t result = WalkBoxes(path, found);
  // Boxes that the walk did not reach are logged with size 0.
  if (Failed(result)) {
    LogError("[F%d]:%d,%" PRId64 ",%d,%" PRId64 ",%" PRId64 ",%" PRId64 ",%d,%d", 479, errno,
             found.sizes[kMdat], found.last_size_field, found.sizes[kFtyp], found.sizes[kFree],
             found.sizes[kMoov], found.last_type, result);
  }
  return result;
}

}  // namespace qTarnel
