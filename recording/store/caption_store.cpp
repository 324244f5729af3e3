#include "recording/store/caption_store.h"

namespace qTarnel {

void caption_store_t::Add(int64_t time, uint32_t duration, std::string_view text) {
  const std::lock_guard lock(lock_);
  // Captions of one time keep the order they came in, each a millisecond after the one before.
  while (captions_.contains(time) && time < INT64_MAX) ++time;
  captions_[time] = {std::string(text), duration};
}

std::optional<caption_store_t::taken_caption_t> caption_store_t::TakeNext() {
  const std::lock_guard lock(lock_);
  if (captions_.empty()) return std::nullopt;
  auto earliest = captions_.extract(captions_.begin());
  return taken_caption_t{earliest.key(), std::move(earliest.mapped())};
}

}  // namespace qTarnel
