#include "pipeline/timeline.h"

#include <algorithm>

namespace qTarnel {
namespace {

constexpr int64_t kShortestGap = 51;

}  // namespace

void timeline_t::OnNewFile() {
  if (first_ <= 0) pending_gap_ += offset_;
  offset_ = first_ = last_ = 0;
}

int64_t timeline_t::FixTime(int64_t time) {
  if (first_ == 0) return first_ = last_ = time;
  last_ = std::max(offset_ > 0 ? first_ + offset_ : time, last_ + 1);
  return last_;
}

int64_t timeline_t::TakeGap(bool clear) {
  const int64_t gap = pending_gap_ >= kShortestGap ? pending_gap_ : 0;
  if (clear) pending_gap_ = 0;
  return gap;
}

}  // namespace qTarnel
