// Hands on the records of the media file in the order of their times.
//
// The writer takes its channels in turns, a few records of each, and hosts push in bursts of their
// own, so a record may lie in the file behind records of a later time: a camera's frame behind the
// sound of the next 200 ms. Handed on in the file's order, the frame would reach the compositor
// after the frame of its time had been made. So each record waits here until the file has been
// read kWindowMs beyond it, and the earliest goes first.
//
// - Each channel keeps the order of its own records, so that its decoder sees them as they were
//   recorded, even where the channel's clock goes back. A channel's turn comes at the earliest
//   time that it holds: a B-frame's picture is shown before that of the frame it builds on, whose
//   packet comes first, and that packet must be there in time for the B-frame.
// - Nothing passes a marker: all that was read before one goes out before it.
// - A record more than kWindowMs earlier than one already handed on tells of a clock that was set
//   back: all that is held goes out before it.
// - At most kMostHeldBytes are held, payloads and bookkeeping together: the window of 25 cameras
//   at 5 Mbit/s each. Beyond that the earliest goes out at once: a flood costs order, never memory.
//
// Times are those that the reader set vouches for (`record_reader_set_t::SteadyTime`), so a record
// with one damaged time waits where it lies in the file. Only the source's thread uses it.
#pragma once

#include <deque>
#include <map>
#include <optional>

#include "recording/index/record_reader_set.h"

namespace qTarnel {

class time_order_t : no_copy {
 public:
  static constexpr int64_t kWindowMs = 2000;
  static constexpr int64_t kMostHeldBytes = int64_t{32} << 20;

  explicit time_order_t(record_reader_set_t& readers) : readers_(readers) {}

  // As `record_reader_set_t::ReadNext`; the sample is good until the next call.
  result_t ReadNext(sample_t*& sample);
  // That of the record, or the marker, given out last.
  int64_t SteadyTime() const { return steady_time_; }
  // The time that the file has been given out up to: that of the last record, or the earlier one
  // of a record of its channel that it goes before, as a B-frame's reference goes before it.
  int64_t TurnTime() const { return turn_time_; }
  // Nothing is held back, nor waits to be given out.
  bool IsEmpty() const { return held_bytes_ == 0 && !marker_ && !barrier_; }

  // The earliest record of a channel that is held back, if any, and its time.
  sample_t* NextOf(int32_t channel, int64_t& time) const;
  // Whether all records up to this time have been read, as far as the file's order can tell: a
  // record lies at most kWindowMs behind later ones.
  bool HasReadUpTo(int64_t time) const { return IsDraining() || newest_ >= time + kWindowMs; }

 private:
  struct held_t {
    sample_ptr_t sample;
    int64_t time;
    int64_t turn;      // the earliest time of this record and those behind it in its channel
    int64_t sequence;  // in the file
    int64_t bytes;
  };

  bool IsDraining() const { return marker_ || barrier_ || end_; }
  bool IsDue(const held_t& record) const;
  std::deque<held_t>* Earliest();
  result_t ReadFromFile();
  result_t Hold(sample_t& sample);
  void Admit(held_t record);
  sample_t* Release(std::deque<held_t>& queue);
  result_t ReleaseMarker();

  record_reader_set_t& readers_;
  std::map<int32_t, std::deque<held_t>> channels_;
  int64_t held_bytes_ = 0;
  int64_t sequence_ = 0;
  int64_t newest_ = 0;                    // time read since the last marker
  std::optional<int64_t> last_released_;  // since the last marker
  std::optional<held_t> barrier_;         // waits for all that is held to go out first
  std::optional<result_t> marker_;        // likewise
  int64_t marker_time_ = 0;
  std::optional<result_t> end_;  // of the file
  sample_ptr_t given_out_;
  int64_t steady_time_ = 0;
  int64_t turn_time_ = 0;
};

}  // namespace qTarnel
