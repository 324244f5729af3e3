#include "recording/index/record_reader_set.h"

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
  if (sample == nullptr) return result;

  index_.IndexSample(*sample);
  if (sample->GetMediaType().IsVideo() && media_file_.Version().level >= kMultiChannelLevel) {
    sample->SetFlags(sample->GetFlags() & ~kSampleOnShow);
  }
  return kOk;
}

}  // namespace qTarnel
