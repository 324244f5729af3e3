#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundation/file.h"
#include "foundation/output_name.h"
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
// disk. Destroying it before `Finish`, as an abort does, removes the ".tmp" file, which only this
// run could have finished. One that fails to finish stays, for a later run to take over.
class output_file_t : no_copy {
 public:
  static constexpr uint32_t kTimescale = 30000;

  // Claims the name, or the next free one; not open when no file could be created.
  explicit output_file_t(output_name_t name);
  ~output_file_t();

  bool IsOpen() const { return claim_.has_value(); }
  const sample_counts_t& Counts() const { return counts_; }
  // The name that the file has, or will take once whole.
  const output_name_t& Name() const { return name_; }
  // Whether `Finish` gave it its name.
  bool IsNamed() const { return named_; }

  // Must succeed before anything else is asked.
  result_t Begin();
  // After a failure of one of these the file lacks a sample: all later calls repeat that failure.
  result_t WriteAudio(bytes_t adts_frame, const aac_side_info_t& side);
  // The file's first frame sets the track's size. `duration` is in the timescale.
  result_t WriteVideo(bytes_t frame, const video_frame_side_t& side, uint32_t duration,
                      extent_t track_size);
  // A failure is logged. A file without a single sample is removed, and the log says so.
  result_t Finish();

 private:
  template <typename Write>
  result_t WriteAndCount(uint32_t& count, Write&& write);
  result_t Complete();
  void Discard();
  result_t TakeName();
  result_t Logged(int site, result_t result) const;

  io64_write_t& Stream() { return *claim_->stream; }

  output_name_t name_;
  std::optional<claimed_file_t> claim_;  // none when no file could be created
  bool finished_ = false;                // whether `Finish` was called
  bool named_ = false;
  std::unique_ptr<IMp4File> mp4_;
  IMp4AudioSample* audio_ = nullptr;  // null until the track's first sample
  IMp4VideoSample* video_ = nullptr;
  sample_counts_t counts_;
  result_t failure_ = kOk;
};

}  // namespace qTarnel
