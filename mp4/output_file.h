#pragma once

#include <memory>
#include <string>

#include "foundation/file.h"
#include "mp4/box/mp4_file.h"
#include "pipeline/side_data.h"

namespace qTarnel {

struct sample_counts_t {
  uint32_t audio = 0;
  uint32_t video = 0;
};

void LogMuxFailure(int site, result_t result, const sample_counts_t& counts);

constexpr extent_t PictureSizeOf(const video_frame_side_t& side) {
  return {static_cast<int32_t>(side.width), static_cast<int32_t>(side.height)};
}

// One MP4 or M4A file of a muxer. The raw files are deleted once it exists, so it is written under
// its name plus ".tmp", and takes the name itself only when it is known to be whole and on the
// disk. Destroying it unfinished leaves the ".tmp" file.
class output_file_t : no_copy {
 public:
  static constexpr uint32_t kTimescale = 30000;

  explicit output_file_t(std::string path);

  bool IsOpen() const { return stream_.IsOpen(); }
  const sample_counts_t& Counts() const { return counts_; }

  // Must succeed before anything else is asked.
  result_t Begin();
  // After a failure of one of these the file lacks a sample: all later calls repeat that failure.
  result_t WriteAudio(bytes_t adts_frame, const aac_side_info_t& side);
  // The file's first frame sets the track's size. `duration` is in the timescale.
  result_t WriteVideo(bytes_t frame, const video_frame_side_t& side, uint32_t duration,
                      extent_t track_size);
  // A failure is logged. It leaves an earlier file of the name alone.
  result_t Finish();

 private:
  template <typename Write>
  result_t WriteAndCount(uint32_t& count, Write&& write);
  result_t Complete();
  result_t TakeName();
  result_t Logged(int site, result_t result) const;

  const std::string path_;
  io64_write_t stream_;
  std::unique_ptr<IMp4File> mp4_;
  IMp4AudioSample* audio_ = nullptr;  // null until the track's first sample
  IMp4VideoSample* video_ = nullptr;
  sample_counts_t counts_;
  result_t failure_ = kOk;
};

}  // namespace qTarnel
