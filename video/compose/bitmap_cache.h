// Decoders that are opened on first use, and bitmaps that are decoded once.
#pragma once

#include <optional>

#include "video/overlay/overlay_decoders.h"

namespace qTarnel {

// After a failure the next call tries again.
template <typename Decoder>
result_t EnsureOpen(std::optional<Decoder>& decoder, const qpk_lib_t& lib) {
  if (decoder) return kOk;
  const result_t result = decoder.emplace(lib).Open();
  if (Failed(result)) decoder.reset();
  return result;
}

// A background or a video mask, known by the time from which it holds.
class bitmap_cache_t {
 public:
  bool Holds(int64_t time) const { return time_ == time; }

  // A bitmap that is refused leaves no picture, and is not tried again.
  result_t Load(const qpk_lib_t& lib, int64_t time, bytes_t bitmap) {
    QTN_RETURN_IF_FAILED(EnsureOpen(decoder_, lib));
    time_ = time;
    picture_ = {};
    return decoder_->Load(bitmap, picture_);
  }

  const picture_pair_t& Picture() const { return picture_; }

 private:
  std::optional<qtnCAvatarDec> decoder_;
  std::optional<int64_t> time_;
  picture_pair_t picture_;
};

}  // namespace qTarnel
