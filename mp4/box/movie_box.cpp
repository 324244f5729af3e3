/*
 * Keeps the tracks of a movie, passes each sample to its track by number, and turns the whole into
 * a movie box or back. Tracks come into being through `AddTrack`, both for a new movie and while a
 * saved one is parsed, so the numbering is the same either way. Pending chunks must be flushed
 * before the box is written, or its tables would lack them.
 */
#include "mp4/box/movie_box.h"

namespace qTarnel {
namespace {

// Looks ahead into the track's media, because a track cannot be constructed, or an existing one
// found, before its handler is known.
result_t FindHandlerType(bytes_t track, Handler& handler) {
  bytes_t media;
  bytes_t handler_box;
  QTN_RETURN_IF_FAILED(FindBox(track, "mdia", Result(0xD0, Kind::kBoxTooLarge), media));
  QTN_RETURN_IF_FAILED(FindBox(media, "hdlr", Result(0xDB, Kind::kBoxTooLarge), handler_box));
  const std::optional<Handler> found = CMp4HandlerBox::ReadHandler(handler_box);
  if (!found) return Result(0xED, Kind::kBadBox);
  handler = *found;
  return kOk;
}

}  // namespace

CMp4TrackBox& CMp4MovieBox::AddTrack(const CMp4TrackInfo& info) {
  const auto found = std::ranges::find(tracks_, info.handler, &CMp4TrackBox::GetHandler);
  // The number is the new track's place plus one. Adding a track may move the others in memory, so
  // use the returned reference only until the next call.
  CMp4TrackBox& track = found != tracks_.end()
                            ? *found
                            : tracks_.emplace_back(info.handler, tracks_.size() + 1, timescale_);
  track.ApplyTrackInfo(info);
  return track;
}

result_t CMp4MovieBox::AddSample(const CMp4Sample& sample, media_data_t& media_data) {
  if (sample.data.empty() || sample.track_id == 0 || sample.track_id > tracks_.size()) {
    return Result(0x67, Kind::kBadArgument);
  }
  // Numbers begin at 1 and the vector at 0. With two tracks, 1 and 2 pass the check above, while 0
  // and 3 are refused.
  return tracks_[sample.track_id - 1].AddSample(sample, media_data);
}

result_t CMp4MovieBox::FlushAllTracks(media_data_t& media_data) {
  for (CMp4TrackBox& track : tracks_) QTN_RETURN_IF_FAILED(track.FlushChunk(media_data));
  return media_data.Flush();
}

void CMp4MovieBox::ShiftChunkOffsets(uint64_t delta) {
  for (CMp4TrackBox& track : tracks_) track.ShiftChunkOffsets(delta);
}

result_t CMp4MovieBox::Parse(bytes_t saved) {
  byte_reader_t reader(saved);
  const std::optional<box_view_t> movie = ReadBox(reader);
  // Only the first box is read, so bytes after it do not matter.
  if (!movie || movie->type != FourCc("moov")) return Result(0x7D, Kind::kBadBox);
  return ForEachBox(movie->body, Result(0x82, Kind::kBadBox), [this](const box_view_t& child) {
    if (child.type == FourCc("trak")) return ParseTrack(child.body);
    // The movie header is skipped: the timescale was given to the constructor, and `WriteBody`
    // works the duration out again.
    return child.type == FourCc("mvhd") ? kOk : Result(0x8E, Kind::kBadBox);
  });
}

result_t CMp4MovieBox::ParseTrack(bytes_t body) {
  Handler handler{};
  QTN_RETURN_IF_FAILED(FindHandlerType(body, handler));
  if (handler != Handler::kVideo && handler != Handler::kSound) return Result(0xB0, Kind::kBadBox);
  return AddTrack({.handler = handler}).Parse(body);
}

void CMp4MovieBox::WriteBody(box_writer_t& out) const {
  uint64_t duration = 0;
  for (const CMp4TrackBox& track : tracks_) duration = std::max(duration, track.Duration());
  // The movie lasts as long as its longest track. The second argument is the first number that no
  // track uses, which is 3 when there are two.
  CMp4MovieHeaderBox({timescale_, duration}, tracks_.size() + 1).Write(out);
  for (const CMp4TrackBox& track : tracks_) track.Write(out);
}

}  // namespace qTarnel
