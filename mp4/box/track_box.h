#pragma once

#include "mp4/box/media_box.h"
#include "mp4/box/media_data.h"

namespace qTarnel {

struct CMp4TrackInfo {
  Handler handler = Handler::kVideo;
  extent_t picture_size;     // video
  uint32_t sample_rate = 0;  // sound
};

// A track. It gathers about a second of samples, and then appends them to the media as one chunk.
class CMp4TrackBox final : public CMp4Box {
 public:
  CMp4TrackBox(Handler handler, uint32_t id, uint32_t movie_timescale);

  Handler GetHandler() const { return media_.GetHandler(); }
  uint32_t Id() const { return header_.TrackId(); }
  // In the movie's timescale.
  uint64_t Duration() const { return media_.DurationIn(movie_timescale_); }

  void ApplyTrackInfo(const CMp4TrackInfo& info);
  result_t AddSample(const CMp4Sample& sample, media_data_t& media_data);
  result_t FlushChunk(media_data_t& media_data);
  void ShiftChunkOffsets(uint64_t delta) { media_.Tables().ShiftChunkOffsets(delta); }
  result_t Parse(bytes_t body);

 private:
  // A sample's payload: a copy of it, or the caller's own bytes.
  struct CQueueEntry {
    bytes_t Payload() const { return copy.empty() ? borrowed : bytes_t(copy); }

    bytes_t borrowed;
    std::vector<uint8_t> copy;
  };

  struct chunk_t {
    std::vector<CQueueEntry> queue;
    uint64_t duration = 0;
    uint32_t description_index = 0;
  };

  void WriteBody(box_writer_t& out) const override;

  uint32_t movie_timescale_;
  CMp4TrackHeaderBox header_;
  CMp4MediaBox media_;
  uint64_t chunk_threshold_;
  chunk_t pending_;
};

}  // namespace qTarnel
