/*
 * Collects a track's samples into chunks and keeps its tables in line with the media data.
 * AddSample enters the sample into the tables at once but only queues its payload; FlushChunk
 * later appends the queue and records its offset. A chunk ends when it is long enough or when the
 * description changes, and the owner must flush the last one itself.
 */
#include "mp4/box/track_box.h"

#include "foundation/clock.h"

namespace qTarnel {
namespace {

// A chunk of sound lasts 1.024 s: a whole number of frames at the usual rates.
constexpr uint64_t kSoundChunkMs = 1024;

}  // namespace

CMp4TrackBox::CMp4TrackBox(Handler handler, uint32_t id, uint32_t movie_timescale)
    : CMp4Box("trak"),
      movie_timescale_(movie_timescale),
      header_(handler, id),
      media_(handler),
      chunk_threshold_(movie_timescale) {
  media_.SetTimescale(movie_timescale);
}

void CMp4TrackBox::ApplyTrackInfo(const CMp4TrackInfo& info) {
  if (GetHandler() == Handler::kVideo) {
    header_.SetPictureSize(info.picture_size);
  } else {
    media_.SetTimescale(info.sample_rate);
    // The threshold is in the media's timescale, like the durations added up against it: 48000 Hz
    // gives 48000 * 1024 / 1000 = 49152 ticks.
    chunk_threshold_ = info.sample_rate * kSoundChunkMs / kMsPerSecond;
  }
}

result_t CMp4TrackBox::AddSample(const CMp4Sample& sample, media_data_t& media_data) {
  QTN_RETURN_IF_FAILED(media_.AddSample(sample));

  // The samples of a chunk share one description.
  const uint32_t description_index = media_.Tables().DescriptionIndex();
  const bool has_parameter_sets = sample.kind == Handler::kVideo && sample.config;
  // The flush comes before this sample is queued, so the sample opens the new chunk. On the very
  // first sample the pending index is still 0, and the flush finds an empty queue.
  if (has_parameter_sets || description_index != pending_.description_index) {
    QTN_RETURN_IF_FAILED(FlushChunk(media_data));
  }

  // With no_copy only a view is queued, so the caller's bytes must stay valid until the chunk is
  // flushed.
  pending_.queue.push_back(sample.no_copy
                               ? CQueueEntry{.borrowed = sample.data}
                               : CQueueEntry{.copy = {sample.data.begin(), sample.data.end()}});
  pending_.description_index = description_index;
  pending_.duration += sample.duration;
  return pending_.duration >= chunk_threshold_ ? FlushChunk(media_data) : kOk;
}

result_t CMp4TrackBox::FlushChunk(media_data_t& media_data) {
  // The queue is emptied before anything is written, so a chunk that fails is not tried again.
  const chunk_t chunk = std::exchange(pending_, {});
  if (chunk.queue.empty()) return kOk;
  // Taken before the first append, this is where the chunk starts; its payloads follow back to
  // back.
  const int64_t offset = media_data.End();
  for (const CQueueEntry& entry : chunk.queue) {
    QTN_RETURN_IF_FAILED(media_data.Append(entry.Payload()));
  }
  return media_.Tables().AddChunk(offset, chunk.queue.size(), chunk.description_index);
}

result_t CMp4TrackBox::Parse(bytes_t body) {
  return ForEachBox(body, Result(0xCB, Kind::kBoxTooLarge), [this](const box_view_t& child) {
    if (child.type == FourCc("tkhd")) return header_.Parse(child.body);
    return child.type == FourCc("mdia") ? media_.Parse(child.body) : Result(0xD9, Kind::kBadBox);
  });
}

void CMp4TrackBox::WriteBody(box_writer_t& out) const {
  CMp4TrackHeaderBox header = header_;
  header.SetDuration(Duration());
  header.Write(out);
  media_.Write(out);
}

}  // namespace qTarnel
