/*
 * Carries one MP4 file from its creation to its final name. The constructor claims a file, Begin
 * starts the MP4 structure in it, the write methods add samples, and Finish completes, checks and
 * renames it. The first failed write is remembered and answers all later ones, so a damaged file
 * never reaches its final name. A file without samples or one dropped before Finish is removed.
 */
#include "mp4/output_file.h"

#include <cerrno>

#include "foundation/file_tool.h"
#include "foundation/log.h"
#include "mp4/box/mp4_root.h"

namespace qTarnel {

output_file_t::output_file_t(output_name_t name)
    : name_(std::move(name)), claim_(CreateUnderFreeName(name_)) {}

output_file_t::~output_file_t() {
  // Once Finish has run, the file is left alone here, even if finishing failed.
  if (!IsOpen() || finished_) return;
  mp4_.reset();
  Stream().Close();
  // Still held, so it is this run's own.
  file_tool_t::remove_file(Stream().Path());
}

result_t output_file_t::Begin() {
  if (!IsOpen()) return Result(0x1D0, Kind::kNotOpen);
  const result_t created = CMp4Root::Create(mp4_, Stream(), kTimescale, {}, MoviePlace::kFirst);
  return Succeeded(created) ? kOk : Result(0x1D4, Kind::kCreateFailed);
}

// Running out of memory half-way through a sample spoils the file like any other failure.
template <typename Write>
result_t output_file_t::WriteAndCount(uint32_t& count, Write&& write) {
  // After a failure `write` is no longer called, and the same result comes back each time. The
  // counts therefore hold only samples written before it.
  if (Succeeded(failure_)) failure_ = Guarded(write);
  if (Succeeded(failure_)) ++count;
  return failure_;
}

result_t output_file_t::WriteAudio(bytes_t adts_frame, const aac_side_info_t& side) {
  return WriteAndCount(counts_.audio, [&] {
    byte_reader_t reader(adts_frame);
    reader.Skip(side.header_length);
    const bytes_t payload = reader.Take(side.payload_length);
    // One check covers both steps, as the reader remembers a failure: a 7-byte header and a
    // 200-byte payload need a frame of at least 207 bytes.
    if (!reader.Ok()) return Result(0xE4, Kind::kBadAudioConfig);

    // The track is added with the first frame, so a file that gets no sound has no sound track.
    // Video does the same, and its track size is that of the first picture.
    if (audio_ == nullptr) QTN_RETURN_IF_FAILED(mp4_->AddAudioTrack(audio_, side.sample_rate));
    audio_->SetObjectType(side.object_type_indication);
    audio_->SetAudioObjectType(side.audio_object_type);
    audio_->SetSamplingFrequencyIndex(side.sampling_frequency_index);
    audio_->SetChannelConfig(side.channel_config);
    audio_->SetSampleRate(side.sample_rate);
    audio_->SetData(payload);
    return mp4_->WriteAudioSample(*audio_);
  });
}

result_t output_file_t::WriteVideo(bytes_t frame, const video_frame_side_t& side, uint32_t duration,
                                   extent_t track_size) {
  return WriteAndCount(counts_.video, [&] {
    if (video_ == nullptr) QTN_RETURN_IF_FAILED(mp4_->AddVideoTrack(video_, track_size));
    video_->SetCheckpoint(side.checkpoint != 0);
    video_->SetDimensions(PictureSizeOf(side));
    video_->SetSync(side.sync != 0);
    video_->SetConfig(side.config != 0);
    video_->SetData(frame);
    video_->SetDuration(duration);
    return mp4_->WriteVideoSample(*video_);
  });
}

result_t output_file_t::Finish() {
  finished_ = true;
  // An earlier failure rules out the quiet removal: Complete then returns it, even if no sample
  // was written.
  if (Succeeded(failure_) && counts_.audio == 0 && counts_.video == 0) {
    Discard();
    return kOk;
  }
  QTN_RETURN_IF_FAILED(Logged(363, Guarded([this] { return Complete(); })));
  // The check opens the file by its path, so it follows the closing of the stream, and only a file
  // that passes is given its name.
  QTN_RETURN_IF_FAILED(Logged(380, file_tool_t::check_mp4(Stream().Path())));
  return Logged(376, TakeName());
}

result_t output_file_t::Complete() {
  QTN_RETURN_IF_FAILED(failure_);
  // Closing the MP4 can still write to the stream, so the sync comes after it and before the
  // stream is closed.
  QTN_RETURN_IF_FAILED(mp4_->Close());
  QTN_RETURN_IF_FAILED(Stream().Sync());
  return Stream().Close();
}

// A player could not tell such a file from a broken one, and its name would only hide that the
// folder holds nothing of this stretch of the meeting.
void output_file_t::Discard() {
  mp4_.reset();
  Stream().Close();
  file_tool_t::remove_file(Stream().Path());
  LogNotice("[M%d]:NoSampleSoNoFile.", 385);
}

result_t output_file_t::TakeName() {
  if (!MoveToFreeName(Stream().Path(), name_)) return Result(0x178, Kind::kMp4IoError);
  // Set before the folder is synced, because the move has happened whatever the sync returns.
  named_ = true;
  const bool synced = file_tool_t::sync_dir(file_tool_t::dir_name(name_.Path()));
  return synced ? kOk : Result(0x4D, Kind::kIoError);
}

result_t output_file_t::Logged(int site, result_t result) const {
  if (Failed(result)) LogMuxFailure(site, result, counts_);
  return result;
}

void LogMuxFailure(int site, result_t result, const sample_counts_t& counts) {
  // `errno` is read only here, so it may stem from an earlier call than the one that failed.
  LogError("[M%d]:%d,%d,%d,%d", site, errno, result, counts.audio, counts.video);
}

}  // namespace qTarnel
