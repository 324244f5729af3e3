// Captions between the host's threads, which add them, and the writer's, which takes them.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/no_copy.h"

namespace qTarnel {

struct caption_entry_t {
  std::string text;
  uint32_t duration = 0;  // ms
};

// By their start times.
using caption_map_t = std::map<int64_t, caption_entry_t>;

// Puts a caption at its time or, when that is taken, at the next free millisecond after it, so that
// captions of one time, placed in the order they were set, keep that order.
void PlaceCaption(caption_map_t& captions, int64_t time, caption_entry_t caption);

class caption_store_t : no_copy {
 public:
  struct taken_caption_t {
    int64_t time;
    caption_entry_t caption;
  };

  void Add(int64_t time, uint32_t duration, std::string_view text);
  // The earliest one; of one time, the one set first. Each keeps the time it was set at: the
  // writer may take one before the next of its time comes, so only the reader of the event file,
  // which sees them all, can place them apart.
  std::optional<taken_caption_t> TakeNext();

 private:
  struct place_t {
    int64_t time;
    uint64_t order;  // of setting
    auto operator<=>(const place_t&) const = default;
  };

  std::mutex lock_;  // guards the members below
  uint64_t added_ = 0;
  std::map<place_t, caption_entry_t> captions_;
};

}  // namespace qTarnel
