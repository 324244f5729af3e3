#include "codec/h264/display_order.h"

#include <algorithm>
#include <limits>

#include "codec/pixels/painting.h"

namespace qpk {
namespace {

// A stream that has sent nothing for this many of its longest recent steps has stopped.
constexpr int64_t kStepsOfSilenceThatStop = 2;

int64_t SaturatedSum(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SaturatedProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a > 0) == (b > 0) ? std::numeric_limits<int64_t>::max()
                            : std::numeric_limits<int64_t>::min();
}

}  // namespace

status_t display_order_t::Add(const image_t& picture, const picture_place_t& place, int64_t time) {
  if (place.starts_sequence) {
    // Pictures decoded after a key frame may go before it. Only the stream's first is sure to go
    // first, and a key frame of a stream that states its depth and has never reordered.
    const bool goes_first =
        (!shown_ && pictures_.empty()) || (place.depth_is_stated && overtaken_ == 0);
    ++sequence_;
    Flush();
    stopped_ = false;
    next_order_ = goes_first ? std::optional(place.order) : std::nullopt;
  }
  const bool late = shown_ && !shown_->ComesBefore(sequence_, place.order);
  if (late && !stopped_) {
    // Whatever the times say, they do not say which pictures may leave.
    times_rise_ = false;
    // It would have gone before the one shown, and all that wait.
    NoteReordering(pictures_.size() + 1);
    return {QPK_ERROR_DAMAGED, "a picture came after its turn to be shown"};
  }
  stopped_ = late;
  const auto at = std::ranges::find_if(pictures_, [&](const waiting_t& waiting) {
    return !waiting.ComesBefore(sequence_, place.order);
  });
  if (at != pictures_.end() && at->sequence == sequence_ && at->order == place.order) {
    return {QPK_ERROR_DAMAGED, "two pictures have one place in display order"};
  }
  NoteStep(place.order);
  NoteTime(at, time);
  NoteReordering(static_cast<size_t>(pictures_.end() - at));

  if (static_cast<size_t>(at - pictures_.begin()) < ready_) ++ready_;
  pictures_.insert(
      at, {.sequence = sequence_, .order = place.order, .time = time, .borrowed = &picture});
  times_.insert(std::ranges::upper_bound(times_, time), time);

  depth_ = DepthOf(place);
  depth_is_stated_ = place.depth_is_stated;
  while (pictures_.size() - ready_ > depth_) MakeReady();
  // Taken times let each picture out once every packet before its own time has come, as a stream
  // without B-frames would be.
  if (AreTimesTaken()) return kOk;
  while (ready_ < pictures_.size() && pictures_[ready_].sequence == sequence_ &&
         pictures_[ready_].order == next_order_) {
    MakeReady();
  }
  return kOk;
}

// Its neighbours in display order must not have been taken later before it, or earlier after it.
// One that it goes before, though decoded earlier, vouches for the times if it was taken later.
void display_order_t::NoteTime(std::deque<waiting_t>::const_iterator at, int64_t time) {
  if (last_time_ && time > *last_time_) {
    recent_steps_.push_back(time - *last_time_);
    if (recent_steps_.size() > kRecentSteps) recent_steps_.pop_front();
  }
  last_time_ = time;
  const waiting_t* before = at != pictures_.begin() ? &at[-1] : shown_ ? &*shown_ : nullptr;
  if (before != nullptr && before->sequence == sequence_ && before->time > time)
    times_rise_ = false;
  if (at == pictures_.end() || at->sequence != sequence_) return;
  if (at->time < time) times_rise_ = false;
  if (at->time > time) times_are_vouched_ = true;
}

void display_order_t::NoteReordering(size_t overtaken) {
  overtaken_ = std::max(overtaken_, overtaken);
}

// A stream that does not state its depth is taken to reorder no further than it has been seen to,
// and at least one picture, until its times are known to be those its pictures were taken at. The
// most that its level allows would hold most of a second of pictures back, only to let them out
// all at once at its end.
uint32_t display_order_t::DepthOf(const picture_place_t& place) const {
  if (place.depth_is_stated || AreTimesTaken()) return place.reorder_depth;
  const size_t seen = std::max<size_t>(overtaken_, 1);
  return static_cast<uint32_t>(std::min<size_t>(place.reorder_depth, seen));
}

// A picture that goes before them was taken earlier, and is here. Where the times rise with the
// packets instead, they say when the packets that would let out the first that waits were due.
void display_order_t::HaveAllBefore(int64_t time) {
  while (AreTimesTaken() && ready_ < pictures_.size() && pictures_[ready_].time <= time) {
    MakeReady();
  }
  if (AreTimesTaken() || !HasStoppedBefore(time)) return;
  Flush();
  stopped_ = true;
}

// Nothing has come for twice as long as the longest wait between two packets of late, though a
// picture waits for what comes next: the stream has stopped, as after a P-frame whose B-frames
// never came, and what waits leaves at the pace of the pictures before. A host that sends in
// bursts waits long between them, and a picture that waits for the next burst still waits.
bool display_order_t::HasStoppedBefore(int64_t time) const {
  if (ready_ == pictures_.size() || !last_time_ || recent_steps_.empty()) return false;
  const int64_t longest = *std::ranges::max_element(recent_steps_);
  return time > SaturatedSum(*last_time_, SaturatedProduct(kStepsOfSilenceThatStop, longest));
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

// How many times after the earliest one the next picture leaves with. With the times of packets
// stamped in decoding order, a picture may wait for as many packets as the depth, and the time
// that it leaves with must be one of those: a picture that left earlier would leave the ones after
// it to crowd into one frame. A stream that states its depth and has kept its pictures in order so
// far has had none wait but for what follows it at once; so has one that has never reordered,
// stated or not, until a picture goes before one decoded earlier.
size_t display_order_t::Lag() const {
  if (AreTimesTaken() || (times_rise_ && (depth_is_stated_ || overtaken_ == 0))) return 0;
  return depth_;
}

// The least lag, from the stream's own up to the one in force, that lets the next picture leave
// after the last one.
size_t display_order_t::LagInForce() const {
  const size_t wanted = Lag();
  for (size_t lag = wanted; lag < lag_; ++lag) {
    if (!shown_time_ || TimeAt(lag) > *shown_time_) return lag;
  }
  return std::max(wanted, lag_);
}

int64_t display_order_t::TimeAt(size_t lag) const {
  if (lag < times_.size()) return times_[lag];
  // Those that would follow have not come, or never will: they would have come at the usual pace.
  // A caller that lets out pictures up to half a step ahead has not seen the packets of those
  // times yet, so neither do these leave before then.
  const auto missing = static_cast<int64_t>(lag - (times_.size() - 1));
  const int64_t step = TimeStep();
  return SaturatedSum(times_.back(), SaturatedSum(SaturatedProduct(missing, step), step / 2));
}

std::optional<int64_t> display_order_t::NextTime() const {
  if (times_.empty()) return std::nullopt;
  return TimeAt(LagInForce());
}

const image_t* display_order_t::TakeDue(int64_t until) {
  const image_t* newest = nullptr;
  while (ready_ > 0 && *NextTime() <= until) {
    lag_ = LagInForce();
    shown_time_ = TimeAt(lag_);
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

}  // namespace qpk
