#include "recording/index/record_reader_set.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/log.h"

namespace qTarnel {

record_reader_set_t::record_reader_set_t(const folder_settings_t& settings, result_t& result)
    : media_file_(settings.SourcePath(kMediaFileName), result),
      reader_(media_file_),
      event_file_(settings.SourcePath(kEventFileName)),
      index_(event_file_, media_file_.Version()) {}

result_t record_reader_set_t::ReadNext(sample_t*& sample) {
  sample = nullptr;
  if (media_file_.Position() >= media_file_.End()) return Result(0xB3F, Kind::kEndOfInput);
  const result_t result = reader_.ReadRecord(sample);
  if (IsPartMarker(result)) {
    steady_time_ = std::max<int64_t>(reader_.LastControlTimes().time1, 0);
  }
  if (sample == nullptr) return result;

  if (const int64_t time = sample->GetTimes().time1; !IsOutOfLine(time)) steady_time_ = time;
  index_.IndexSample(*sample);
  if (sample->GetMediaType().IsVideo() && media_file_.Version().level >= kMultiChannelLevel) {
    CheckEventsReach(*sample);
    sample->SetFlags(sample->GetFlags() & ~kSampleOnShow);
  }
  return kOk;
}

// Video whose layouts are lost may not be in the output, so the raw files must stay.
void record_reader_set_t::CheckEventsReach(const sample_t& video) {
  if (media_file_.Version().version != kFormatVersion || video.GetFlags() != kSampleSyncPoint)
    return;
  if (!index_.MatchKeyFrame()) LogError("[H%d]:%" PRId64, 881, video.GetTimes().time1);
}

bool record_reader_set_t::IsOutOfLine(int64_t time) {
  if (steady_time_ == 0 || std::abs(time - steady_time_) <= kUsualDisorderMs) return false;
  const std::optional<int64_t> next = reader_.PeekTime();
  // Where the clock itself was set back, the two sides say nothing about what lies between.
  if (!next || steady_time_ - *next > kUsualDisorderMs) return false;
  return time < steady_time_ || time - *next > kUsualDisorderMs;
}

}  // namespace qTarnel
