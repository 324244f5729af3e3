#pragma once

#include "mp4/box/sample_description_box.h"
#include "mp4/box/tables.h"

namespace qTarnel {

// All that a track knows about its samples. They are entered one by one as they come, and the
// tables agree with each other whenever every sample has been placed in a chunk.
class CMp4SampleTableBox final : public CMp4Box {
 public:
  explicit CMp4SampleTableBox(Handler handler)
      : CMp4Box("stbl"), has_pictures_(handler == Handler::kVideo), descriptions_(handler) {}

  uint32_t DescriptionIndex() const { return descriptions_.CurrentIndex(); }
  // A sample that is refused changes nothing.
  result_t AddSample(const CMp4Sample& sample);
  result_t AddChunk(uint64_t offset, uint32_t samples, uint32_t description_index);
  void ShiftChunkOffsets(uint64_t delta) { chunk_offsets_.Shift(delta); }
  result_t Parse(bytes_t body);

 private:
  result_t ParseChild(const box_view_t& child);
  void WriteBody(box_writer_t& out) const override;

  bool has_pictures_;
  CMp4SampleDescriptionBox descriptions_;
  CMp4TimeToSampleBox durations_;
  CMp4SyncSampleBox sync_samples_;         // pictures only
  CSampleDependencyTypeBox dependencies_;  // pictures only
  CMp4SampleToChunkBox chunk_runs_;
  CMp4SampleSizeBox sizes_;
  CMp4ChunkOffsetBox chunk_offsets_;
};

}  // namespace qTarnel
