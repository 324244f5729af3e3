// Everything that reads one recording folder for a conversion: the media file and the index.
//
// The converter's worker makes the set and scans its index, then lends it to the file source,
// whose thread alone uses it until the graph is gone.
#pragma once

#include "foundation/folder_settings.h"
#include "recording/format/record_reader.h"
#include "recording/index/record_index.h"

namespace qTarnel {

class record_reader_set_t : no_copy {
 public:
  // Neighbouring records of different streams are usually out of order by far less. The writer
  // takes its channels in turns, and a backlog lets one channel's records get a second or two
  // ahead of another's.
  static constexpr int64_t kUsualDisorderMs = 5000;

  // `result` is that of opening the media file; after a failure the set is of no use. A missing
  // event file shows when the index is scanned.
  record_reader_set_t(const folder_settings_t& settings, result_t& result);

  // The next record, as record_reader_t gives it, with its key indexed; kind 3 at the end.
  // kSampleOnShow stays on video only in recordings below kMultiChannelLevel: later ones say what
  // is on show with their layouts.
  result_t ReadNext(sample_t*& sample);

  // The time of the last sample; or, when that is out of line with the records on both its sides,
  // the time before it. So one damaged time cannot move a clock that follows these.
  int64_t SteadyTime() const { return steady_time_; }

  record_index_t& Index() { return index_; }
  // For its version and its percentage.
  const record_file_t& MediaFile() const { return media_file_; }

 private:
  bool IsOutOfLine(int64_t time);
  void CheckEventsReach(const sample_t& video);

  record_file_t media_file_;
  record_reader_t reader_;
  io_read_t event_file_;
  record_index_t index_;
  int64_t steady_time_ = 0;
};

}  // namespace qTarnel
