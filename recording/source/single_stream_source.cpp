/*
 * Passes the samples of a single-stream recording on and decides where output files begin: at a
 * segment's end, or where the shown video changes to or from a share. OnSample checks a shown
 * frame for such a change before delivering it, so the frame lands in the new file. Samples that
 * follow without a frame are counted, and ticks carry the video time on.
 */
#include "recording/source/single_stream_source.h"

#include <utility>

#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

constexpr int32_t kSamplesPerTick = 5;
constexpr int64_t kTickMs = 50;

}  // namespace

qtnCFileSource2::qtnCFileSource2() : media_source_t(kFileSourceModule, {"S", 168}) {}

result_t qtnCFileSource2::OnSegmentEnd() {
  ++segment_index_;
  segment_selected_ = false;
  // The first shown frame after this takes the file just begun, whatever its stream, instead of
  // starting another.
  file_lacks_video_ = true;
  video_time_ = 0;
  return BeginFile(nullptr);
}

result_t qtnCFileSource2::OnSample(sample_t& sample) {
  // Such a recording need not open with a marker.
  if (!HasBegunFile()) QTN_RETURN_IF_FAILED(OnSegmentEnd());
  const int64_t time = sample.GetTimes().time1;
  if (!std::exchange(segment_selected_, true)) SelectSegmentAt(time, segment_index_);

  if (sample.GetMediaType().IsVideo()) {
    // Video that is not shown ends here, so it neither sets the layout nor counts towards a tick.
    if ((sample.GetFlags() & kSampleOnShow) == 0) return kOk;
    QTN_RETURN_IF_FAILED(FollowShownStream(sample));
  }
  if (!sample.GetMediaType().IsAudio()) SetLayoutAt(time);
  ReportProgress(DeliverSample(sample));
  TickWhileVideoRests();
  return kOk;
}

result_t qtnCFileSource2::FollowShownStream(const sample_t& sample) {
  samples_since_frame_ = 0;
  video_time_ = sample.GetTimes().time1;
  return CheckFormatChange(sample) ? BeginFile(nullptr) : kOk;
}

bool qtnCFileSource2::CheckFormatChange(const sample_t& sample) {
  constexpr media_type_t kShare = {QTN_MEDIA_SHARE};
  const media_type_t type = sample.GetMediaType();
  const int32_t channel = sample.GetInfo().channel;
  const bool involves_share = type == kShare || shown_type_ == kShare;
  const bool differs = type != shown_type_ || channel != shown_channel_;
  shown_type_ = type;
  shown_channel_ = channel;
  // The exchange stands first so that the flag is cleared even when nothing differs; behind the
  // other tests, it could outlive the file's first frame and hide a later change.
  return !std::exchange(file_lacks_video_, false) && involves_share && differs;
}

void qtnCFileSource2::TickWhileVideoRests() {
  if (samples_since_frame_ < kSamplesPerTick) {
    ++samples_since_frame_;
  } else if (video_time_ > 0) {
    // Ticks count on from the last frame, not from the sound's stamps: after a frame at 1000 they
    // carry 1050, then 1100, until a new frame sets the time again.
    video_time_ += kTickMs;
    samples_since_frame_ = 0;
    SendTick(video_time_);
  }
}

}  // namespace qTarnel
