// Puts decoded pictures into display order. A picture waits, in a copy of the module's own, until
// the stream's reordering depth says that nothing decoded later can go before it; then it is ready.
// The packets' times wait beside the pictures, and a ready picture leaves with one of them once
// that time is due, so that pictures and times rise together even where a host stamped its packets
// in decoding order.
//
// Where a picture has gone before one decoded earlier, and was stamped earlier, the times are the
// times the pictures were taken, and each picture leaves with its own. Then a caller that has given
// every packet of a time before T may let out the pictures taken up to T: one that goes before them
// was taken earlier, and has been given. Until then, and where the times rose with the packets
// instead, they say nothing of display order: a picture that left early would take a time that a
// later one needed. So each leaves with the time of the packet that comes as many after the
// earliest as the depth, by which it is sure to be ready: each once, in order, at the pace of the
// packets, and as many late as the depth.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "codec/h264/picture_order.h"
#include "codec/pixels/image.h"

namespace qpk {

class display_order_t {
 public:
  // Borrows the picture, which the H.264 decoder may overwrite with its next: `Settle` must follow
  // before then. Fails for a picture that comes after its turn, which is then dropped.
  status_t Add(const image_t& picture, const picture_place_t& place, int64_t time);
  // Gives out the ready pictures whose time is due. The last of them is returned, and lives until
  // the next call that changes this object.
  const image_t* TakeDue(int64_t until);
  // Copies a borrowed picture that still waits.
  void Settle();
  // Nothing comes before what waits now.
  void Flush() { ready_ = pictures_.size(); }
  // Every packet of a time before this one has been added. Where the stream has sent none of the
  // packets that would let out what waits by then, at its pace, it has stopped, and that leaves.
  void HaveAllBefore(int64_t time);

  size_t Count() const { return pictures_.size(); }
  // When the next picture to leave is due.
  std::optional<int64_t> NextTime() const;

 private:
  struct waiting_t {
    uint32_t sequence;  // counts the stream's sequences
    int64_t order;
    int64_t time;  // of its own packet
    const image_t* borrowed;
    image_buffer_t copy;

    bool ComesBefore(uint32_t other_sequence, int64_t other_order) const {
      return sequence != other_sequence ? sequence < other_sequence : order < other_order;
    }
    const image_t& Image() const { return borrowed != nullptr ? *borrowed : copy.Image(); }
  };

  void MakeReady();
  void NoteStep(int64_t order);
  void NoteTime(std::deque<waiting_t>::const_iterator at, int64_t time);
  void NoteReordering(size_t overtaken);
  uint32_t DepthOf(const picture_place_t& place) const;
  bool AreTimesTaken() const { return times_rise_ && times_are_vouched_; }
  size_t Lag() const;
  size_t LagInForce() const;
  bool HasStoppedBefore(int64_t time) const;
  int64_t TimeAt(size_t lag) const;
  int64_t TimeStep() const { return recent_steps_.empty() ? 0 : recent_steps_.back(); }

  std::deque<waiting_t> pictures_;  // in display order
  size_t ready_ = 0;                // from the front
  std::vector<int64_t> times_;      // rising
  // Between packets whose times rose, the latest last. The last is how far apart pictures leave
  // where the times that wait run out; the longest tells a stream that stopped from one that waits
  // between bursts.
  static constexpr size_t kRecentSteps = 25;
  std::deque<int64_t> recent_steps_;
  std::optional<int64_t> last_time_;
  uint32_t sequence_ = 0;
  // The last picture given out, which lives for the caller, where it stood, and the time it left
  // with.
  std::optional<waiting_t> shown_;
  std::optional<int64_t> shown_time_;
  // The lag that the last picture left with. Where the stream comes to need less, as where an
  // encoder starts again without B-frames, the pictures that still wait were put off by the lag in
  // force: with less, they would crowd into one frame behind the last one shown. So it falls only
  // as far as the packets' times leave room.
  size_t lag_ = 0;
  // The picture that follows the last ready one by the stream's smallest step of the order count
  // needs no wait. So does the stream's first picture; the key frames after it may have pictures
  // that go before them.
  std::optional<int64_t> next_order_;
  // Nearly every stream steps by a frame's two fields.
  int64_t step_ = kOrderStep;
  bool times_rise_ = true;  // with the pictures, in each sequence
  // A picture went before one decoded earlier, and its time was earlier too.
  bool times_are_vouched_ = false;
  // The most pictures decoded before one that go after it: how far the stream has reordered.
  size_t overtaken_ = 0;
  // How many pictures decoded later may go before one, as far as the newest picture tells, and
  // whether that is the stream's own word.
  uint32_t depth_ = 0;
  bool depth_is_stated_ = true;
  // What waited was let out because the stream had stopped. If it sends after all, the pictures
  // that would have gone before those have missed their turn through no fault of its own: they
  // take their places among those that wait, until one comes in its turn.
  bool stopped_ = false;
  std::vector<image_buffer_t> spare_;
};

}  // namespace qpk
