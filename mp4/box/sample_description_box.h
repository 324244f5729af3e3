#pragma once

#include "mp4/box/aac_sample_entry.h"
#include "mp4/box/avc_sample_entry.h"

namespace qTarnel {

// A track's sample entries, which it builds from the samples. A new entry is opened only when the
// configuration really changes.
class CMp4SampleDescriptionBox final : public CMp4FullBox {
 public:
  explicit CMp4SampleDescriptionBox(Handler handler) : CMp4FullBox("stsd"), handler_(handler) {}

  // The entry that describes the latest sample, from 1; 0 while there is none.
  uint32_t CurrentIndex() const { return current_index_; }
  // A failure changes nothing.
  result_t AddEntryFromSample(const CMp4Sample& sample);
  result_t Parse(bytes_t body);

 private:
  uint32_t EntryCount() const { return avc_entries_.size() + aac_entries_.size(); }
  result_t AddAvc(const CMp4Sample& sample);
  result_t AddAac(const CMp4Sample& sample);
  result_t ParseEntry(const box_view_t& entry);
  void WriteFields(box_writer_t& out) const override;

  Handler handler_;  // says which of the two lists is used
  std::vector<CAVCSampleEntry> avc_entries_;
  std::vector<CAacSampleEntry> aac_entries_;
  uint32_t current_index_ = 0;
};

}  // namespace qTarnel
