// Who the participants of the separate-audio file are, and what to call their files. Read from the
// event file, a segment at a time, on the separate-audio source's thread.
#pragma once

#include <string>
#include <string_view>

#include "recording/index/chunk_walker.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/userid_table.h"

namespace qTarnel {

// At most the first 16 characters of a UTF-8 text.
std::string_view TruncateName(std::string_view name);
// A name without blanks or whatever a file system might object to.
std::string NameForFile(std::string_view name);

class participant_names_t : no_copy {
 public:
  participant_names_t(const std::string& event_path, format_version_t version,
                      uint32_t identity_option);

  // Reads on to the end of the segment whose marker has this time; kind 171 when there is none.
  result_t LoadNames(int64_t segment_time);

  void RemapSample(sample_if& sample) { identities_.RemapSample(sample); }
  // Empty for a participant without a name.
  std::string NameAt(channel_key_t key, int64_t time) const { return names_.GetTextAt(key, time); }

 private:
  void NoteName(event_record_t chunk);

  io_read_t file_;
  chunk_walker_t chunks_;
  userid_table_t identities_;
  channel_info_mgr_t names_;
};

}  // namespace qTarnel
