/*
 * Makes this build's file header, and sorts build numbers into format levels.
 */
#include "recording/format/record_header.h"

#include <algorithm>
#include <array>

namespace qTarnel {

record_file_header_t MakeFileHeader() {
  record_file_header_t header{};
  header.begin_marker = kBeginMarker;
  header.end_marker = kEndMarker;
  header.version = kFormatVersion;
  header.header_size = kHeaderBlockSize;
  return header;
}

format_version_t VersionLevel(uint32_t version) {
  constexpr std::array<uint16_t, 5> kLastBuildOfLevel = {20000, 22684, 46583, 48070, 50689};
  if (MajorVersion(version) > MajorVersion(kFormatVersion)) return {.version = version};
  // The table has to stay in ascending order. Build 22684 gives level 1, 22685 gives 2, and a
  // build after 50689 gives 5.
  const auto last_build = std::ranges::lower_bound(kLastBuildOfLevel, BuildNumber(version));
  return {version, static_cast<int32_t>(last_build - kLastBuildOfLevel.begin())};
}

}  // namespace qTarnel
