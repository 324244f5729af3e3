/*
 * Runs the writing of one file from its head to the closing boxes. `Create` writes the head and
 * leaves the file's position where the media begins; samples then pass through the movie box into
 * the media data, and `Close` adds the movie box and the media header. Appended media lands at the
 * file's current position, so a write elsewhere during that time must be followed by a return to
 * the end of the media.
 */
#include "mp4/box/mp4_root.h"

#include "mp4/box/sample_forms.h"

namespace qTarnel {
namespace {

// The file type box has to end by here, since the free box is written at this fixed place and
// would overwrite anything longer.
constexpr int64_t kFreeBoxPosition = 24;
constexpr int64_t kUserDataPosition = kFreeBoxPosition + kBoxHeaderSize;
constexpr size_t kUserDataRoom = 128;
constexpr int64_t kHeadSize = kUserDataPosition + kUserDataRoom;

}  // namespace

result_t CMp4Root::Create(std::unique_ptr<IMp4File>& out, io64_write_t& file, uint32_t timescale,
                          const resume_info_t& resume, MoviePlace movie_place) {
  out.reset();
  if (!file.IsOpen()) return Result(0x2D, Kind::kFileMissing);
  if (timescale == 0) return Result(0x13, Kind::kBadArgument);

  // The constructor is private, so `std::make_unique` cannot reach it. `out` is set only after
  // every step has succeeded, and stays null on failure.
  std::unique_ptr<CMp4Root> root(new CMp4Root(file, timescale, movie_place));
  QTN_RETURN_IF_FAILED(root->WriteHeader());
  if (!resume.side_path.empty()) QTN_RETURN_IF_FAILED(root->OpenSideFile(resume));
  out = std::move(root);
  return kOk;
}

// Media begins behind the head and a gap for its own box header, which `Close` fills in once the
// size is known.
CMp4Root::CMp4Root(io64_write_t& file, uint32_t timescale, MoviePlace movie_place)
    : file_(file),
      movie_place_(movie_place),
      movie_(timescale),
      media_data_(file, kHeadSize + CMp4MediaDataBox::kHeaderSize) {}

bool CMp4Root::WriteAt(int64_t position, bytes_t bytes) {
  return file_.SeekTo(position) && Succeeded(file_.Write(bytes, Flushing::kNow));
}

// Leaves the free box's contents alone: a resumed file keeps its user data.
result_t CMp4Root::WriteHeader() {
  if (!WriteAt(0, CMp4FileTypeBox().Serialize())) return Result(0x84, Kind::kMp4IoError);
  box_writer_t free_box;
  free_box.U32(kHeadSize - kFreeBoxPosition);
  free_box.U32(FourCc("free"));
  const bool written = WriteAt(kFreeBoxPosition, free_box.Take());
  // The first sample is appended at the file's position, so that must be the start of the media
  // now.
  return written && file_.SeekTo(media_data_.Start()) ? kOk : Result(0x89, Kind::kMp4IoError);
}

template <typename Form, typename... Arguments>
Form* CMp4Root::AddForm(Arguments... arguments) {
  // Each form has its own allocation, so pointers handed out earlier stay valid while the vector
  // grows. They last as long as this object.
  forms_.push_back(std::make_unique<Form>(arguments...));
  return static_cast<Form*>(forms_.back().get());
}

result_t CMp4Root::AddVideoTrack(IMp4VideoSample*& out, extent_t size) {
  const uint32_t id = movie_.AddTrack({.handler = Handler::kVideo, .picture_size = size}).Id();
  out = AddForm<CMp4VideoSample>(id, movie_.Timescale(), size);
  return kOk;
}

result_t CMp4Root::AddAudioTrack(IMp4AudioSample*& out, uint32_t sample_rate) {
  out = nullptr;
  if (sample_rate == 0) return Result(0x10A, Kind::kBadArgument);
  const uint32_t id =
      movie_.AddTrack({.handler = Handler::kSound, .sample_rate = sample_rate}).Id();
  // The sample rate serves as the timescale of the form, whereas a video form gets that of the
  // movie.
  out = AddForm<CMp4AudioSample>(id, sample_rate);
  return kOk;
}

result_t CMp4Root::WriteVideoSample(IMp4VideoSample& sample) {
  // The cast is not checked, so the sample must be a form that `AddVideoTrack` handed out. Sound
  // samples have the matching rule.
  return WriteSampleImpl(static_cast<CMp4VideoSample&>(sample).Record());
}

result_t CMp4Root::WriteAudioSample(IMp4AudioSample& sample) {
  return WriteSampleImpl(static_cast<CMp4AudioSample&>(sample).Record());
}

result_t CMp4Root::WriteSampleImpl(const CMp4Sample& sample) {
  QTN_RETURN_IF_FAILED(media_data_.Failure());
  // The checkpoint is taken before this sample is added, so it covers the earlier ones but not
  // this one.
  if (sample.checkpoint) {
    QTN_RETURN_IF_FAILED(movie_.FlushAllTracks(media_data_));
    QTN_RETURN_IF_FAILED(Checkpoint());
  }
  QTN_RETURN_IF_FAILED(movie_.AddSample(sample, media_data_));
  accepted_bytes_ += sample.data.size();
  return kOk;
}

result_t CMp4Root::Close() {
  // The order matters. Flushing fixes the chunk offsets and the size of the media; `WriteMoov` may
  // then move the media, and the media header must go to its final place.
  QTN_RETURN_IF_FAILED(movie_.FlushAllTracks(media_data_));
  QTN_RETURN_IF_FAILED(WriteMoov());
  return WriteMdatHeader();
}

result_t CMp4Root::WriteMoov() {
  int64_t position = media_data_.End();
  if (movie_place_ == MoviePlace::kFirst) {
    // Offsets have 64 bits whatever their value, so shifting them does not change the size.
    const size_t size = movie_.Size();
    // Measure, move, shift, then serialize. With a movie box of 1000 bytes, a chunk at 5000 moves
    // to 6000 and its offset follows, and the box fits exactly into the gap.
    QTN_RETURN_IF_FAILED(media_data_.MoveBy(size));
    movie_.ShiftChunkOffsets(size);
    position = kHeadSize;
  }
  return WriteAt(position, movie_.Serialize()) ? kOk : Result(0xAA, Kind::kMp4IoError);
}

result_t CMp4Root::WriteMdatHeader() {
  const bool written = WriteAt(media_data_.Start() - CMp4MediaDataBox::kHeaderSize,
                               CMp4MediaDataBox::Header(media_data_.Size()));
  return written && file_.Seek(0, SeekOrigin::kEnd) ? kOk : Result(0xBD, Kind::kMp4IoError);
}

result_t CMp4Root::WriteUserData(bytes_t data) {
  const size_t block_size = sizeof(uint32_t) + data.size();
  // The length field counts too: two blocks of 60 bytes take 64 + 64 = 128, after which even an
  // empty block is refused.
  if (user_data_used_ + block_size > kUserDataRoom) return Result(0x185, Kind::kBadArgument);
  QTN_RETURN_IF_FAILED(media_data_.Flush());

  box_writer_t length;
  length.U32(data.size());
  const bool has_length = WriteAt(kUserDataPosition + user_data_used_, length.Take());
  const bool has_data = has_length && Succeeded(file_.Write(data, Flushing::kNow));
  // Done even when the write failed, because the next sample would otherwise be written into the
  // head. The used room grows only on success, so a later block takes the place of a failed one.
  QTN_RETURN_IF_FAILED(media_data_.SeekToEnd());
  if (!has_data) return Result(has_length ? 0x195 : 0x193, Kind::kMp4IoError);
  user_data_used_ += block_size;
  return kOk;
}

}  // namespace qTarnel
