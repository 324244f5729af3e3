// A segment's captions as WebVTT. The output files leave out the pauses, so the cue times must too:
// marker entries among the captions say where each recorded part starts and stops.
#pragma once

#include <string>

#include "foundation/folder_settings.h"
#include "foundation/result.h"
#include "recording/store/caption_store.h"

namespace qTarnel {

// A stretch of the meeting's clock that the output holds without a break.
struct recorded_part_t {
  int64_t start = 0;
  int64_t stop = 0;
};

void MarkRecordedPart(caption_map_t& captions, recorded_part_t part);

// The file's text, or nothing when no caption begins inside a marked part. A caption ends with its
// part at the latest.
std::string FormatWebVtt(caption_map_t captions);

// Writes the file that goes with the segment's MP4 file, unless it would have no cue. It takes the
// video's name, `video_stem` (its path without the extension), or with none a free number. `path`
// becomes the file's, once it has its name.
result_t WriteWebVtt(const folder_settings_t& settings, int32_t segment_index,
                     const std::string& video_stem, caption_map_t captions, std::string& path);

}  // namespace qTarnel
