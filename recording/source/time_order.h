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
// - How far the file has been read is told by the meeting's sound, the clock that the output
//   follows, while it is there: a camera that stamps its frames seconds ahead on a clock of its
//   own must not let the other channels out before their time.
// - A camera stamped further from the sound than records of the file ever lie apart takes its
//   turns at the sound's time.
// - A host whose clock is set back, by an NTP step or its own correction, stamps all that follows
//   that much earlier. Each channel's clock is followed across such a step: its later records are
//   given the times they would have had, so that they follow what was pushed before them. A camera
//   that cannot measure the step from its own stamps, as it sent nothing around the step or the
//   step is within its own disorder, takes the one that the sound measured; pictures taken before
//   the step but sent after it, as B-frames are, keep the clock they were taken on.
// - At most kMostHeldBytes are held, payloads and bookkeeping together: the window of 25 cameras
//   at 5 Mbit/s each. Beyond that the earliest goes out at once: a flood costs order, never memory.
//
// Times are those that the reader set vouches for (`record_reader_set_t::SteadyTime`), so a record
// with one damaged time waits where it lies in the file. Only the source's thread uses it.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "pipeline/clock_follower.h"
#include "recording/index/record_reader_set.h"

namespace qTarnel {

class time_order_t : no_copy {
 public:
  static constexpr int64_t kWindowMs = 2000;
  static constexpr int64_t kMostHeldBytes = int64_t{32} << 20;

  explicit time_order_t(record_reader_set_t& readers) : readers_(readers) {}

  // As `record_reader_set_t::ReadNext`; the sample is good until the next call.
  result_t ReadNext(sample_t*& sample);
  // That of the record, or the marker, given out last; after a clock that was set back, as it
  // would have been without the step. The record's own times are moved alike.
  int64_t SteadyTime() const { return steady_time_; }
  // The time that the file has been given out up to: that of the last record, or the earlier one
  // of a record of its channel that it goes before, as a B-frame's reference goes before it.
  int64_t TurnTime() const { return turn_time_; }
  // Nothing is held back, nor waits to be given out.
  bool IsEmpty() const { return held_bytes_ == 0 && !marker_; }

  // The earliest record of a channel that is held back, if any, and its time.
  sample_t* NextOf(int32_t channel, int64_t& time) const;
  // Whether all records up to this time have been read, as far as the file's order can tell: a
  // record lies at most kWindowMs behind later ones.
  bool HasReadUpTo(int64_t time) const { return IsDraining() || ReadTo() >= time + kWindowMs; }

 private:
  struct held_t {
    sample_ptr_t sample;
    int64_t time;
    int64_t turn;      // the earliest time of this record and those behind it in its channel
    int64_t sequence;  // in the file
    int64_t bytes;
    std::optional<int64_t> unvouched_time;  // its own, where the reader did not vouch for it
    bool is_before_step = false;  // a picture taken before a step of its channel, sent after it
  };

  // A channel's clock that went back before the meeting's sound said by how much.
  struct pending_step_t {
    int64_t step;      // as the channel measured it
    int64_t sequence;  // of its first record after the step
  };

  // A channel's first record after a step: its own time, and its place in the file.
  struct first_after_step_t {
    int64_t time;
    int64_t sequence;
  };

  // A camera's record that went back further than the camera reorders, or came too soon after
  // its newest, before the meeting's sound told of a step: it is held as it was stamped, and so
  // are those after it, until the sound tells the step or has been read well beyond it.
  struct suspect_t {
    int64_t time;      // held at, on the clock before the step
    int64_t sequence;  // in the file
    int64_t newest;    // of the channel before it
    int64_t read_to;   // how far the file had been read
    int64_t back;      // the furthest that it or a later record went back behind the newest
  };

  // The pictures that a camera took before a step but sends after the first one it took after the
  // step, as B-frames come after the later frame they build on: their times lie between the
  // newest before the step and the first after it, on the clock before the step.
  struct before_step_t {
    int64_t offset;  // of the clock before the step
    int64_t newest;
    int64_t first_after;
  };

  // One channel's clock, since the last marker.
  struct channel_clock_t {
    clock_follower_t follower;
    int64_t offset = 0;  // that its clock was set back by, in all
    size_t steps = 0;    // of `steps_` that it has taken
    std::optional<pending_step_t> pending;
    std::optional<suspect_t> suspect;
    std::optional<before_step_t> before_step;
    std::optional<int64_t> last_time;  // that its last record was held at
    std::optional<int64_t> last_own;   // its last record's own time, as stamped
    std::optional<int64_t> newest;     // the latest time that it was held at
    int64_t pace = 0;                  // by which its newest moved on last
    int64_t reorder = 0;               // the furthest that its records went back behind the newest
  };

  struct followed_t {
    channel_clock_t& clock;
    bool is_vouched = false;
    bool is_before_step = false;  // its offset is that of the clock before the step
  };

  bool IsDraining() const { return marker_ || end_; }
  bool IsSoundComing() const;
  // How far the file has been read: the meeting's sound's newest time while it comes, else the
  // newest of all.
  int64_t ReadTo() const;
  bool IsDue(const held_t& record) const;
  std::deque<held_t>* Earliest();
  result_t ReadFromFile();
  result_t Hold(sample_t& sample);
  // The channel's clock, having followed it to this time: its offset is what to add to the time
  // so that the record follows the channel's earlier records.
  followed_t Follow(int32_t channel, int64_t steady_time, int64_t time, bool is_sound);
  static bool IsInLine(int64_t time, int64_t with,
                       int64_t by = record_reader_set_t::kUsualDisorderMs);
  static bool IsSameStep(int64_t measured, int64_t step);
  void AddStep(int64_t step, int64_t time, channel_clock_t& measured_by);
  // A camera's record that is stamped too close to a step for its own measure: it takes the
  // meeting's step, or is suspected of it until the sound tells.
  void FollowTheSound(channel_clock_t& clock, int64_t time);
  bool IsOffItsPace(const channel_clock_t& clock, int64_t held_at) const;
  bool IsNearerTheSound(int64_t held_at, int64_t step) const;
  void TakeStep(channel_clock_t& clock, int64_t time);
  static void NoteBeforeStep(channel_clock_t& clock, int64_t offset_before, int64_t time);
  static void RestartFollower(channel_clock_t& clock, int64_t time);
  static bool Reorders(const channel_clock_t& clock);
  static bool IsTakenBeforeStep(channel_clock_t& clock, int64_t time);
  static bool IsBeforeStep(const before_step_t& before, int64_t time);
  void ExpireSuspect(channel_clock_t& clock) const;
  static bool IsOfStep(const std::optional<suspect_t>& suspect, int64_t step, int64_t stepped_at);
  void TakeSuspectedStep(int32_t channel, channel_clock_t& clock, int64_t step);
  static void NoteNewest(channel_clock_t& clock, int64_t time);
  void MoveHeld(int32_t channel, int64_t sequence, int64_t by);
  static void MoveRecord(held_t& record, int64_t by);
  first_after_step_t FirstAfterStep(int32_t channel, int64_t time);
  void MoveUnvouched(int32_t channel, int64_t offset);
  // The turns of a queue whose times were moved.
  void SetTurns(std::deque<held_t>& queue);
  void Admit(held_t record);
  sample_t* Release(std::deque<held_t>& queue);
  result_t ReleaseMarker();

  record_reader_set_t& readers_;
  std::map<int32_t, std::deque<held_t>> channels_;
  int64_t held_bytes_ = 0;
  int64_t sequence_ = 0;
  int64_t newest_ = 0;                   // time read since the last marker
  std::optional<int64_t> newest_sound_;  // of the meeting's sound, since the last marker
  int64_t sound_sequence_ = 0;           // of its last record
  std::map<int32_t, channel_clock_t> clocks_;
  std::vector<int64_t> steps_;      // by which the host's clock was set back, since the last marker
  size_t recorded_steps_ = 0;       // of the index's that steps have taken
  std::optional<result_t> marker_;  // waits for all that is held to go out first
  int64_t marker_time_ = 0;
  std::optional<result_t> end_;  // of the file
  sample_ptr_t given_out_;
  int64_t steady_time_ = 0;
  int64_t turn_time_ = 0;
};

}  // namespace qTarnel
