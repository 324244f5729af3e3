// Captions between the host's threads, which add them, and the writer's, which takes them.
#pragma once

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
// captions of one time keep the order they came in.
void PlaceCaption(caption_map_t& captions, int64_t time, caption_entry_t caption);

class caption_store_t : no_copy {
 public:
  struct taken_caption_t {
    int64_t time;
    caption_entry_t caption;
  };

  // As PlaceCaption. One taken out already has freed its time, so the reader of the event file
  // places them again.
  void Add(int64_t time, uint32_t duration, std::string_view text);
  // The earliest one.
  std::optional<taken_caption_t> TakeNext();

 private:
  std::mutex lock_;  // guards captions_
  caption_map_t captions_;
};

}  // namespace qTarnel
