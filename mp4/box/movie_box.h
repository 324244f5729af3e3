#pragma once

#include "mp4/box/track_box.h"

namespace qTarnel {

// A movie: at most one video track and one sound track, numbered from 1 in the order of first use.
class CMp4MovieBox final : public CMp4Box {
 public:
  explicit CMp4MovieBox(uint32_t timescale) : CMp4Box("moov"), timescale_(timescale) {}

  uint32_t Timescale() const { return timescale_; }
  // Makes the track, or applies `info` to the one of its kind that there is.
  CMp4TrackBox& AddTrack(const CMp4TrackInfo& info);
  result_t AddSample(const CMp4Sample& sample, media_data_t& media_data);
  result_t FlushAllTracks(media_data_t& media_data);
  void ShiftChunkOffsets(uint64_t delta);

  // Rebuilds the tracks of a saved movie from bytes that begin with its whole box, header and all.
  // Any bytes are safe, and cost time and memory in proportion to their number.
  result_t Parse(bytes_t saved);

 private:
  result_t ParseTrack(bytes_t body);
  void WriteBody(box_writer_t& out) const override;

  uint32_t timescale_;
  std::vector<CMp4TrackBox> tracks_;
};

}  // namespace qTarnel
