#include "codec/h264/display_order.h"

#include <algorithm>

#include "codec/pixels/painting.h"

namespace qpk {

status_t display_order_t::Add(const image_t& picture, const picture_place_t& place, int64_t time) {
  if (place.starts_sequence) {
    ++sequence_;
    Flush();
    next_order_ = place.order;
  }
  if (shown_ && !shown_->ComesBefore(sequence_, place.order)) {
    // Whatever the times say, they do not say which pictures may leave.
    times_rise_ = false;
    return {QPK_ERROR_DAMAGED, "a picture came after its turn to be shown"};
  }
  const auto at = std::ranges::find_if(pictures_, [&](const waiting_t& waiting) {
    return !waiting.ComesBefore(sequence_, place.order);
  });
  if (at != pictures_.end() && at->sequence == sequence_ && at->order == place.order) {
    return {QPK_ERROR_DAMAGED, "two pictures have one place in display order"};
  }
  NoteStep(place.order);
  NoteTime(at, time);

  if (static_cast<size_t>(at - pictures_.begin()) < ready_) ++ready_;
  pictures_.insert(
      at, {.sequence = sequence_, .order = place.order, .time = time, .borrowed = &picture});
  times_.insert(std::ranges::upper_bound(times_, time), time);

  while (pictures_.size() - ready_ > place.reorder_depth) MakeReady();
  if (place.depth_is_stated) return kOk;
  while (ready_ < pictures_.size() && pictures_[ready_].sequence == sequence_ &&
         pictures_[ready_].order == next_order_) {
    MakeReady();
  }
  return kOk;
}

// Its neighbours in display order must not have been taken later before it, or earlier after it.
void display_order_t::NoteTime(std::deque<waiting_t>::const_iterator at, int64_t time) {
  const waiting_t* before = at != pictures_.begin() ? &at[-1] : shown_ ? &*shown_ : nullptr;
  if (before != nullptr && before->sequence == sequence_ && before->time > time)
    times_rise_ = false;
  if (at != pictures_.end() && at->sequence == sequence_ && at->time < time) times_rise_ = false;
}

// A picture that goes before one taken at this time was taken earlier, and is here.
void display_order_t::HaveAllBefore(int64_t time) {
  while (times_rise_ && ready_ < pictures_.size() && pictures_[ready_].time <= time) MakeReady();
}

void display_order_t::MakeReady() {
  const waiting_t& picture = pictures_[ready_++];
  if (picture.sequence == sequence_) next_order_ = picture.order + step_;
}

// The smallest step between two pictures of a sequence that the stream has shown so far.
void display_order_t::NoteStep(int64_t order) {
  const auto note = [&](const waiting_t& other) {
    const int64_t step = other.order > order ? other.order - order : order - other.order;
    if (other.sequence == sequence_ && step > 0) step_ = std::min(step_, step);
  };
  std::ranges::for_each(pictures_, note);
  if (shown_) note(*shown_);
}

const image_t* display_order_t::TakeDue(int64_t until) {
  const image_t* newest = nullptr;
  while (ready_ > 0 && times_.front() <= until) {
    if (shown_ && shown_->borrowed == nullptr) spare_.push_back(std::move(shown_->copy));
    shown_ = std::move(pictures_.front());
    pictures_.pop_front();
    --ready_;
    times_.erase(times_.begin());
    newest = &shown_->Image();
  }
  return newest;
}

void display_order_t::Settle() {
  if (shown_) shown_->borrowed = nullptr;
  for (waiting_t& picture : pictures_) {
    if (picture.borrowed == nullptr) continue;
    if (!spare_.empty()) {
      picture.copy = std::move(spare_.back());
      spare_.pop_back();
    }
    Copy(*picture.borrowed, picture.copy.Reshape(picture.borrowed->Size(), QPK_FORMAT_I420));
    picture.borrowed = nullptr;
  }
  // What may wait at once is all that is worth keeping.
  if (spare_.size() > kMaxReorderDepth) spare_.resize(kMaxReorderDepth);
}

std::optional<int64_t> display_order_t::NextTime() const {
  return times_.empty() ? std::nullopt : std::optional(times_.front());
}

}  // namespace qpk
