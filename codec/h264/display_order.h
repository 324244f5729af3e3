// Puts decoded pictures into display order. A picture waits, in a copy of the module's own, until
// the stream's reordering depth says that nothing decoded later can go before it; then it is ready.
// The packets' times wait beside the pictures, and a ready picture leaves with the earliest of them
// once that time is due, so that pictures and times rise together even where a host stamped its
// packets in decoding order.
//
// Where the times have risen with the pictures so far, they are the times the pictures were taken.
// Then a caller that has given every packet of a time before T may let out the pictures taken up to
// T: one that goes before them was taken earlier, and has been given.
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
  // Every packet of a time before this one has been added.
  void HaveAllBefore(int64_t time);

  size_t Count() const { return pictures_.size(); }
  // Of the next picture to leave.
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

  std::deque<waiting_t> pictures_;  // in display order
  size_t ready_ = 0;                // from the front
  std::vector<int64_t> times_;      // rising
  uint32_t sequence_ = 0;
  // The last picture given out, which lives for the caller, and where it stood.
  std::optional<waiting_t> shown_;
  // Where the stream does not state its depth, the picture that follows the last ready one by the
  // stream's smallest step of the order count needs no wait.
  std::optional<int64_t> next_order_;
  // Nearly every stream steps by a frame's two fields.
  int64_t step_ = kOrderStep;
  bool times_rise_ = true;  // with the pictures, in each sequence
  std::vector<image_buffer_t> spare_;
};

}  // namespace qpk
