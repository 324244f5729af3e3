#include "recording/source/time_order.h"

#include <cinttypes>
#include <cstdlib>

#include "foundation/log.h"
#include "recording/source/silence.h"

namespace qTarnel {
namespace {

// What a held record costs beside its payload and side data: the sample, and its place in its
// channel's queue.
constexpr int64_t kQueuePlaceBytes = 64;
constexpr int64_t kBookkeepingBytes = sizeof(sample_t) + kQueuePlaceBytes;

// A camera's stamps go back by its reordering depth where it stamps B-frames as it sends them: some
// frames, well below this. The meeting's sound comes in the order it was taken.
constexpr int64_t kLeastStepMs = 400;
// The meeting's sound stops telling how far the file has been read when none of it was among so
// many of the last records: a microphone that fell silent must not hold all the rest back.
constexpr int64_t kSoundLapseRecords = 4096;
// Well beyond the disorder of the file, where a camera's clock of its own is more likely wrong than
// a second or two ahead.
constexpr int64_t kFarOutMs = 2 * record_reader_set_t::kUsualDisorderMs;
// A camera's stamps wander this much beside its own reordering: a frame.
constexpr int64_t kPaceMarginMs = 40;

}  // namespace

result_t time_order_t::ReadNext(sample_t*& sample) {
  sample = nullptr;
  given_out_.reset();
  while (true) {
    std::deque<held_t>* earliest = Earliest();
    if (earliest != nullptr && (IsDraining() || IsDue(earliest->front()))) {
      sample = Release(*earliest);
      return kOk;
    }
    if (!IsDraining()) {
      const result_t result = ReadFromFile();
      if (Failed(result)) return result;
      continue;
    }
    return marker_ ? ReleaseMarker() : *end_;
  }
}

sample_t* time_order_t::NextOf(int32_t channel, int64_t& time) const {
  const auto queue = channels_.find(channel);
  if (queue == channels_.end() || queue->second.empty()) return nullptr;
  time = queue->second.front().time;
  return queue->second.front().sample.get();
}

bool time_order_t::IsSoundComing() const {
  return newest_sound_ && sequence_ - sound_sequence_ <= kSoundLapseRecords;
}

int64_t time_order_t::ReadTo() const { return IsSoundComing() ? *newest_sound_ : newest_; }

bool time_order_t::IsDue(const held_t& record) const {
  return record.turn <= ReadTo() - kWindowMs || held_bytes_ > kMostHeldBytes;
}

std::deque<time_order_t::held_t>* time_order_t::Earliest() {
  std::deque<held_t>* earliest = nullptr;
  for (auto& [channel, queue] : channels_) {
    if (queue.empty()) continue;
    const held_t& head = queue.front();
    if (earliest == nullptr || std::pair(head.turn, head.sequence) <
                                   std::pair(earliest->front().turn, earliest->front().sequence)) {
      earliest = &queue;
    }
  }
  return earliest;
}

// A failure passes through at once: it stands for no record to be put in order.
result_t time_order_t::ReadFromFile() {
  sample_t* sample = nullptr;
  const result_t result = readers_.ReadNext(sample);
  if (sample != nullptr) return Hold(*sample);
  if (IsPartMarker(result)) {
    marker_ = result;
    marker_time_ = readers_.SteadyTime();
  } else if (KindOf(result) == Kind::kEndOfInput) {
    end_ = result;
  }
  return Failed(result) ? result : kOk;
}

result_t time_order_t::Hold(sample_t& sample) {
  const int32_t channel = sample.GetInfo().channel;
  const int64_t time = readers_.SteadyTime();
  const int64_t own_time = sample.GetTimes().time1;
  const bool is_sound = IsMixedSound(sample);
  const followed_t followed = Follow(channel, time, own_time, is_sound);
  channel_clock_t& clock = followed.clock;
  int64_t offset = followed.is_before_step ? clock.before_step->offset : clock.offset;
  held_t record = {MakeSample(), own_time + offset, 0, sequence_++, 0};
  record.is_before_step = followed.is_before_step;
  if (!followed.is_vouched) {
    record.time = clock.last_time.value_or(time + offset);
    record.unvouched_time = own_time;
    // Unless it is of a step that the others are not past yet in the file.
    if (clock.steps < steps_.size() &&
        IsInLine(own_time + offset + steps_[clock.steps], record.time)) {
      offset += steps_[clock.steps];
      record.time = own_time + offset;
    }
  }
  // A camera stamped on a clock of its own far from the meeting's, which its frames must not
  // stretch: it takes its turns by the sound's time.
  if (!is_sound && IsSoundComing() && !IsInLine(record.time, ReadTo(), kFarOutMs)) {
    record.time = ReadTo();
  }
  record.turn = record.time;
  if (!record.is_before_step) {
    clock.last_time = record.time;
    NoteNewest(clock, record.time);
  }

  QTN_RETURN_IF_FAILED(record.sample->CopyFrom(sample));
  if (offset != 0) record.sample->SetTimes({own_time + offset, sample.GetTimes().time2});
  record.bytes =
      kBookkeepingBytes + record.sample->GetCapacity() + record.sample->SideBytes().size();
  held_bytes_ += record.bytes;
  Admit(std::move(record));
  return kOk;
}

void time_order_t::NoteNewest(channel_clock_t& clock, int64_t time) {
  if (clock.newest && time <= *clock.newest) return;
  clock.pace = clock.newest ? time - *clock.newest : 0;
  clock.newest = time;
}

time_order_t::followed_t time_order_t::Follow(int32_t channel, int64_t steady_time, int64_t time,
                                              bool is_sound) {
  const auto [place, is_new] = clocks_.try_emplace(
      channel, channel_clock_t{clock_follower_t(is_sound ? kLeastSoundStepMs : kLeastStepMs)});
  channel_clock_t& clock = place->second;
  // A time that neither the reader nor the channel's own last vouches for says nothing of the
  // channel's clock, and the record waits beside the one of its channel before it. Around a step,
  // the reader suspects the records of the channels that the file holds past it first.
  followed_t followed = {
      clock, time == steady_time || (clock.last_own && IsInLine(time, *clock.last_own))};
  clock.last_own = time;
  if (is_new) {
    // A channel that begins after a step is stamped on the clock as it is now, unless it lags
    // behind the others in the file.
    for (; clock.steps < steps_.size(); ++clock.steps) {
      const int64_t stepped = time + clock.offset + steps_[clock.steps];
      if (std::abs(stepped - ReadTo()) >= std::abs(time + clock.offset - ReadTo())) break;
      clock.offset += steps_[clock.steps];
    }
  }
  // Such a picture says nothing of the clock as it is now.
  if (!is_sound && followed.is_vouched && IsTakenBeforeStep(clock, time)) {
    followed.is_before_step = true;
    return followed;
  }
  ExpireSuspect(clock);
  const std::optional<int64_t> step =
      followed.is_vouched ? clock.follower.Follow(time) : std::nullopt;
  if (!step) {
    if (!is_sound && followed.is_vouched) FollowTheSound(clock, time);
    return followed;
  }
  // A camera that sent nothing for a while measures less than the step it went through.
  if (clock.steps < steps_.size() &&
      (IsSameStep(*step, steps_[clock.steps]) || (!is_sound && *step < steps_[clock.steps]))) {
    TakeStep(clock, time);
  } else if (clock.suspect) {
    // Of the step that the suspected record went through, which the sound will tell.
  } else if (is_sound || !newest_sound_) {
    AddStep(*step + time - FirstAfterStep(channel, time).time, time, clock);
  } else {
    // A camera's records may lie ahead of the sound's in the file: until the sound tells the step,
    // the camera's own measure of it keeps its frames in order, those that the reader suspected
    // included.
    const first_after_step_t first = FirstAfterStep(channel, time);
    clock.pending = {*step + time - first.time, first.sequence};
    const int64_t before = clock.offset;
    clock.offset += clock.pending->step;
    NoteBeforeStep(clock, before, time);
    MoveUnvouched(channel, clock.offset);
  }
  return followed;
}

// A camera whose stamps do not go back as far as its own measure needs, or that sent nothing
// around the step, is still stamped on the clock as it is now: the meeting's sound tells the step.
void time_order_t::FollowTheSound(channel_clock_t& clock, int64_t time) {
  const int64_t held_at = time + clock.offset;
  if (clock.steps < steps_.size()) {
    const int64_t step = steps_[clock.steps];
    if (IsOffItsPace(clock, held_at) || IsNearerTheSound(held_at, step)) TakeStep(clock, time);
    return;
  }
  if (!newest_sound_ || clock.pending || !clock.newest) return;
  const int64_t back = *clock.newest - held_at;
  // One that goes back further than a suspect read well before it is more likely of a step.
  const bool is_further = clock.suspect && back > clock.suspect->back + kPaceMarginMs &&
                          ReadTo() > clock.suspect->read_to + kWindowMs / 4;
  if (clock.suspect && !is_further) {
    clock.suspect->back = std::max(clock.suspect->back, back);
  } else if (IsOffItsPace(clock, held_at)) {
    clock.suspect = {held_at, sequence_, *clock.newest, ReadTo(), std::max<int64_t>(back, 0)};
  }
}

// Further back than the camera reorders, or sooner than it sends.
bool time_order_t::IsOffItsPace(const channel_clock_t& clock, int64_t held_at) const {
  if (!clock.newest) return false;
  if (held_at < *clock.newest - clock.reorder - kPaceMarginMs) return true;
  return held_at > *clock.newest && held_at - *clock.newest < clock.pace / 2;
}

bool time_order_t::IsNearerTheSound(int64_t held_at, int64_t step) const {
  return IsSoundComing() &&
         std::abs(held_at + step - ReadTo()) + step / 2 <= std::abs(held_at - ReadTo());
}

void time_order_t::TakeStep(channel_clock_t& clock, int64_t time) {
  const int64_t before = clock.offset;
  clock.offset += steps_[clock.steps++];
  NoteBeforeStep(clock, before, time);
  clock.suspect.reset();
  RestartFollower(clock, time);
}

// Its pictures taken before the step may still come, after the first taken after it at `time`.
void time_order_t::NoteBeforeStep(channel_clock_t& clock, int64_t offset_before, int64_t time) {
  if (clock.newest && Reorders(clock)) {
    clock.before_step = {offset_before, *clock.newest, time + clock.offset};
  }
}

// It measures the next step from its own time `time`.
void time_order_t::RestartFollower(channel_clock_t& clock, int64_t time) {
  clock.follower = clock_follower_t(kLeastStepMs);
  clock.follower.Follow(time);
}

bool time_order_t::IsTakenBeforeStep(channel_clock_t& clock, int64_t time) {
  if (!clock.before_step) return false;
  const before_step_t& before = *clock.before_step;
  const int64_t before_time = time + before.offset;
  if (IsBeforeStep(before, before_time)) return true;
  // Past the first picture after the step, all were taken after it.
  if (time + clock.offset > before.first_after) clock.before_step.reset();
  return false;
}

// Only a camera that was seen to send pictures after later ones sends any taken before a step
// after one taken after it.
bool time_order_t::Reorders(const channel_clock_t& clock) {
  return clock.reorder > 0 || clock.suspect.has_value();
}

// Such pictures come right after the newest before the step, as far as a camera reorders.
bool time_order_t::IsBeforeStep(const before_step_t& before, int64_t time) {
  return time > before.newest && time < std::min(before.first_after, before.newest + kLeastStepMs);
}

// A suspect that the sound did not confirm once the file was read half a window beyond it, as far
// as a camera lies ahead of the sound in the file, was the camera's own reordering, unless it went
// back as far as a step.
void time_order_t::ExpireSuspect(channel_clock_t& clock) const {
  if (!clock.suspect || ReadTo() <= clock.suspect->read_to + kWindowMs / 2) return;
  if (clock.suspect->back < kLeastStepMs) {
    clock.reorder = std::max(clock.reorder, clock.suspect->back);
  }
  clock.suspect.reset();
}

bool time_order_t::IsInLine(int64_t time, int64_t with, int64_t by) {
  return std::abs(time - with) <= by;
}

bool time_order_t::IsSameStep(int64_t measured, int64_t step) {
  return std::abs(measured - step) <= std::max(kLeastStepMs, step / 4);
}

// All of the host's channels take the same step, which the meeting's sound measures for all. The
// recorder measured it on the sound as it was pushed, before the writer and the reader could mix
// the channels' records around it, and its measure is taken where the two agree.
void time_order_t::AddStep(int64_t step, int64_t time, channel_clock_t& measured_by) {
  const std::vector<int64_t>& recorded = readers_.Index().ClockSteps();
  if (recorded_steps_ < recorded.size() && IsSameStep(step, recorded[recorded_steps_])) {
    step = recorded[recorded_steps_++];
  }
  LogNotice("[S%d]:%" PRId64 ",%" PRId64, 612, time, step);
  steps_.push_back(step);
  const int64_t stepped_at = time + measured_by.offset + step;
  for (auto& [channel, clock] : clocks_) {
    if (clock.steps + 1 != steps_.size()) continue;
    if (&clock == &measured_by) {
      clock.offset += step;
      ++clock.steps;
      MoveUnvouched(channel, clock.offset);
    } else if (clock.pending && IsSameStep(clock.pending->step, step)) {
      const int64_t by = step - clock.pending->step;
      MoveHeld(channel, clock.pending->sequence, by);
      clock.offset += by;
      if (clock.last_time) *clock.last_time += by;
      if (clock.newest) *clock.newest += by;
      if (clock.before_step) clock.before_step->first_after += by;
      ++clock.steps;
    } else if (IsOfStep(clock.suspect, step, stepped_at)) {
      TakeSuspectedStep(channel, clock, step);
    } else {
      MoveUnvouched(channel, clock.offset + step);
    }
    clock.pending.reset();
    clock.suspect.reset();
  }
}

// A suspect of a step goes back no further than the step, and lies no further from it in the file
// than a camera lies ahead of the sound.
bool time_order_t::IsOfStep(const std::optional<suspect_t>& suspect, int64_t step,
                            int64_t stepped_at) {
  return suspect && suspect->back <= step + std::max(kLeastStepMs, step / 4) &&
         suspect->newest + kWindowMs / 2 >= stepped_at;
}

// The suspected record and those after it were taken after the step, but for the pictures that lie
// between the newest before it and the suspected one after it.
void time_order_t::TakeSuspectedStep(int32_t channel, channel_clock_t& clock, int64_t step) {
  const suspect_t& suspect = *clock.suspect;
  std::optional<before_step_t> before =
      before_step_t{clock.offset, suspect.newest, suspect.time + step};
  std::deque<held_t>& queue = channels_[channel];
  int64_t newest = before->first_after;
  for (held_t& record : queue) {
    if (record.sequence < suspect.sequence || record.is_before_step) continue;
    if (before && record.sequence != suspect.sequence && IsBeforeStep(*before, record.time)) {
      record.is_before_step = true;
      continue;
    }
    MoveRecord(record, step);
    newest = std::max(newest, record.time);
    // Past the first picture after the step, all were taken after it.
    if (before && record.time > before->first_after) before.reset();
  }
  SetTurns(queue);
  clock.before_step = before;
  clock.offset += step;
  ++clock.steps;
  if (clock.last_time) *clock.last_time += step;
  clock.newest = newest;
  RestartFollower(clock, newest - clock.offset);
}

// The channel's first record after a step: the earliest that the reader did not vouch for, as the
// others were not yet past the step in the file; else the record that showed it, read now.
time_order_t::first_after_step_t time_order_t::FirstAfterStep(int32_t channel, int64_t time) {
  first_after_step_t first = {time, sequence_};
  for (const held_t& record : channels_[channel]) {
    if (record.unvouched_time && *record.unvouched_time < first.time &&
        IsInLine(*record.unvouched_time, time)) {
      first = {*record.unvouched_time, record.sequence};
    }
  }
  return first;
}

// Records of the channel that the reader took for damaged, as the others were not yet past the
// step in the file.
void time_order_t::MoveUnvouched(int32_t channel, int64_t offset) {
  std::deque<held_t>& queue = channels_[channel];
  for (held_t& record : queue) {
    if (!record.unvouched_time || record.is_before_step ||
        !IsInLine(*record.unvouched_time + offset, record.time)) {
      continue;
    }
    record.time = *record.unvouched_time + offset;
    const sample_times_t times = record.sample->GetTimes();
    record.sample->SetTimes({record.time, times.time2});
  }
  SetTurns(queue);
}

// Those of the channel's records from `sequence` on that are still held.
void time_order_t::MoveHeld(int32_t channel, int64_t sequence, int64_t by) {
  std::deque<held_t>& queue = channels_[channel];
  for (held_t& record : queue) {
    if (record.sequence < sequence || record.is_before_step) continue;
    MoveRecord(record, by);
  }
  SetTurns(queue);
}

void time_order_t::MoveRecord(held_t& record, int64_t by) {
  record.time += by;
  const sample_times_t times = record.sample->GetTimes();
  record.sample->SetTimes({times.time1 + by, times.time2});
}

void time_order_t::SetTurns(std::deque<held_t>& queue) {
  int64_t turn = INT64_MAX;
  for (auto record = queue.rbegin(); record != queue.rend(); ++record) {
    newest_ = std::max(newest_, record->time);
    turn = std::min(turn, record->time);
    record->turn = turn;
  }
}

void time_order_t::Admit(held_t record) {
  newest_ = std::max(newest_, record.time);
  if (IsMixedSound(*record.sample)) {
    newest_sound_ = std::max(newest_sound_.value_or(record.time), record.time);
    sound_sequence_ = record.sequence;
  }
  std::deque<held_t>& queue = channels_[record.sample->GetInfo().channel];
  for (auto before = queue.rbegin(); before != queue.rend() && before->turn > record.time;
       ++before) {
    before->turn = record.time;
  }
  queue.push_back(std::move(record));
}

sample_t* time_order_t::Release(std::deque<held_t>& queue) {
  held_t& record = queue.front();
  steady_time_ = record.time;
  turn_time_ = record.turn;
  held_bytes_ -= record.bytes;
  given_out_ = std::move(record.sample);
  queue.pop_front();
  return given_out_.get();
}

result_t time_order_t::ReleaseMarker() {
  steady_time_ = marker_time_;
  turn_time_ = marker_time_;
  newest_ = 0;
  newest_sound_.reset();
  clocks_.clear();
  steps_.clear();
  return *std::exchange(marker_, std::nullopt);
}

}  // namespace qTarnel
