// The source for recordings below kMultiChannelLevel. They show one video stream at a time, whose
// samples are marked, and each change to or from a shared screen begins a new output file.
#pragma once

#include "recording/source/media_source.h"

namespace qTarnel {

class qtnCFileSource2 final : public media_source_t {
 public:
  qtnCFileSource2();
  ~qtnCFileSource2() override { Stop(); }

 private:
  result_t OnSample(sample_t& sample) override;
  result_t OnSegmentEnd() override;
  result_t OnSegmentStart(result_t /*code*/) override { return kOk; }

  result_t FollowShownStream(const sample_t& sample);
  bool CheckFormatChange(const sample_t& sample);
  void TickWhileVideoRests();

  int32_t segment_index_ = -1;
  bool segment_selected_ = false;
  bool file_lacks_video_ = false;  // a marker began the file, which any stream may still take
  media_type_t shown_type_;
  int32_t shown_channel_ = 0;
  int64_t video_time_ = 0;  // of the last frame; 0 when there is none to repeat
  int32_t samples_since_frame_ = 0;
};

}  // namespace qTarnel
