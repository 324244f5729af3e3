/*
 * Keeps copies of the host's samples and hands them out again with a new time.
 */
#include "control/recorder/sticky_samples.h"

#include <algorithm>

namespace qTarnel {

sticky_samples_t::assigned_t sticky_samples_t::Assign(const qtnSampleTable& table) {
  // With an unchanged count the old copies stay, so a sample that fails keeps its predecessor.
  // Another count empties every place first.
  if (std::ssize(copies_) != table.count) copies_.assign(table.count, {});
  time_ = table.time;
  assigned_t assigned;
  for (int32_t i = 0; i < table.count; ++i) {
    assigned.last_result = Copy(table.samples[i], copies_[i]);
    if (Succeeded(assigned.last_result)) assigned.copied_any = true;
  }
  return assigned;
}

result_t sticky_samples_t::Copy(const qtnSampleInfo& sample, sample_copy_t& copy) {
  const bytes_t data = BytesAt(sample.data, sample.length);
  if (data.empty() || sample.side_length < 0) return Result(0x4A5, Kind::kBadArgument);

  const writable_bytes_t side_bytes = WritableBytesAt(sample.side_info, sample.side_length);
  auto side = LoadPrefix<routed_side_info_t>(side_bytes);
  side.size = sizeof(side);
  side.rotation = 0;
  // The host's side record is changed before the copy is made, so the copy holds the new values.
  StorePrefix(side_bytes, side);

  copy = sample_copy_t(sample);
  return kOk;
}

std::vector<qtnSampleInfo> sticky_samples_t::StampedAt(int64_t time) {
  // The time never moves back here: a table of 500 gives 500 for 300, then 800 for 800.
  time_ = std::max(time_, time);
  std::vector<qtnSampleInfo> samples;
  for (sample_copy_t& copy : copies_) {
    if (copy.IsEmpty()) continue;
    samples.push_back(copy.Record());
    samples.back().time = time_;
  }
  return samples;
}

}  // namespace qTarnel
