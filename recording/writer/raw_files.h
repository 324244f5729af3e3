// The files of one recording, from a Start to its Stop. They stay where they were opened, whatever
// becomes of the folder settings. One thread at a time uses them.
#pragma once

#include <optional>
#include <vector>

#include "foundation/file_lock.h"
#include "foundation/folder_settings.h"
#include "recording/format/chunk_writer.h"
#include "recording/format/record_writer.h"
#include "recording/writer/events.h"

namespace qTarnel {

enum class SeparateAudio { kOff, kOn };

class raw_files_t : no_copy {
 public:
  // Opens the files and writes their first marker. A failure leaves the folder as it was; while
  // another recorder holds it, the failure is kind 177 and nothing is touched.
  result_t Open(const folder_settings_t& folder, SeparateAudio separate_audio,
                const open_block_t& block);
  // Waits until the files are on the disk, and then tags them.
  result_t Close();

  // Into every file, or none: readers count the markers to match up the files' segments.
  result_t WriteMarker(int32_t type, int64_t time);
  result_t WriteMedia(sample_if& sample) { return record_writer_t(*media_).WriteRecord(sample); }
  result_t WriteSeparateAudio(sample_if& sample);
  result_t WriteEvent(const event_t& event);

  bool HasSeparateAudio() const { return separate_audio_.has_value(); }
  uint64_t MediaSize() const { return media_->TotalSize(); }

 private:
  result_t HoldFolder();
  bool EndRemovalClaim() const;
  result_t OpenAndMark(SeparateAudio separate_audio, const open_block_t& block);
  result_t AppendMarker(int32_t type, int64_t time);
  result_t AppendTags() const;
  std::vector<appender_t*> OpenFiles();

  folder_settings_t folder_;
  // On the media file, from Open to Close: no other recorder writes into the files meanwhile, and
  // no converter removes them.
  std::optional<file_lock_t> in_use_;
  std::optional<io_write_mgr_t> media_;
  std::optional<chunk_writer_t> events_;
  std::optional<io_write_mgr_t> separate_audio_;
};

}  // namespace qTarnel
