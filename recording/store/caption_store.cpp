/*
 * Holds captions under a lock in a map keyed by time and then by a running count, which keeps
 * captions of one time from overwriting each other.
 */
#include "recording/store/caption_store.h"

namespace qTarnel {

void PlaceCaption(caption_map_t& captions, int64_t time, caption_entry_t caption) {
  while (captions.contains(time) && time < INT64_MAX) ++time;
  captions[time] = std::move(caption);
}

void caption_store_t::Add(int64_t time, uint32_t duration, std::string_view text) {
  const std::lock_guard lock(lock_);
  captions_.emplace(place_t{time, added_++}, caption_entry_t{std::string(text), duration});
}

std::optional<caption_store_t::taken_caption_t> caption_store_t::TakeNext() {
  const std::lock_guard lock(lock_);
  if (captions_.empty()) return std::nullopt;
  // Taking the node out lets its text be moved, not copied.
  auto earliest = captions_.extract(captions_.begin());
  return taken_caption_t{earliest.key().time, std::move(earliest.mapped())};
}

}  // namespace qTarnel
