/*
 * Keeps the latest avatar bitmap set for each participant and copies it into avatar samples that
 * arrive without a payload. Set and Attach look up by the same participant key, and one lock lets
 * host threads store pictures while the writer attaches them.
 */
#include "recording/writer/pic_cache.h"

#include <algorithm>
#include <utility>

#include "recording/format/record_header.h"

namespace qTarnel {

result_t pic_cache_t::Set(const qtnSampleInfo& picture) {
  const bytes_t bitmap = BytesAt(picture.data, picture.length);
  const bytes_t side_bytes = BytesAt(picture.side_info, picture.side_length);
  if (bitmap.empty() || side_bytes.empty()) return Result(0x459, Kind::kNullPointer);
  if (picture.type != QTN_MEDIA_AVATAR) return Result(0x45F, Kind::kWrongType);
  if (bitmap.size() >= kRecordPartLimit) return Result(0x462, Kind::kBadSize);

  const auto side = LoadPrefix<video_side_info_t>(side_bytes);
  entry_t entry = {buffer_t(bitmap), side.flags};
  // The bitmap is already copied by now, so the writer never waits on the lock for a large copy.
  const std::lock_guard lock(lock_);
  entries_[channel_key_t{picture.meeting, side.channel}.Participant()] = std::move(entry);
  return kOk;
}

bool pic_cache_t::Has(channel_key_t key) const {
  const std::lock_guard lock(lock_);
  return entries_.contains(key.Participant());
}

result_t pic_cache_t::Attach(sample_if& sample) const {
  if (sample.GetMediaType().mask != QTN_MEDIA_AVATAR || sample.GetLength() > 0) return kOk;
  const std::lock_guard lock(lock_);
  const auto found = entries_.find(sample.GetInfo().Key().Participant());
  if (found == entries_.end()) return kOk;

  const bytes_t bitmap = found->second.bitmap.Bytes();
  if (Failed(sample.Reserve(std::ssize(bitmap)))) return Result(0x49E, Kind::kOutOfMemory);
  std::ranges::copy(bitmap, sample.GetBuffer().begin());
  auto side = LoadPrefix<video_side_info_t>(sample.SideBytes());
  // The sample's own flags stay set, and the picture's are added: 0x1 with a stored 0x4 gives 0x5.
  side.flags |= found->second.flags;
  StorePrefix(sample.SideBytes(), side);
  return sample.SetLength(bitmap.size());
}

}  // namespace qTarnel
