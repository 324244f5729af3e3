// The numbers in the names of a meeting's output files. The files of one segment of a meeting, its
// video, captions and sound and its participants' sound, all carry one number, so that nobody pairs
// the files of two meetings. Whichever of them is claimed first picks the number, the first that is
// free for all of them, and the others take it.
//
// The converter makes one for each recording it converts. The source threads of its passes read and
// fill it, one after the other.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/folder_settings.h"
#include "foundation/no_copy.h"

namespace qTarnel {

class meeting_numbers_t : no_copy {
 public:
  // Nothing until the segment's first file is claimed.
  std::optional<uint32_t> Of(int32_t segment) const;
  void Keep(int32_t segment, uint32_t number);

 private:
  mutable std::mutex lock_;  // guards numbers_
  std::map<int32_t, uint32_t> numbers_;
};

// The paths that one number gives a segment in the output folder: its video, its captions and its
// sound. The video takes its name last, so until it has it, the files named before it belong to a
// conversion that has not finished.
std::vector<std::string> SegmentFilePaths(const folder_settings_t& settings, uint32_t number);

}  // namespace qTarnel
