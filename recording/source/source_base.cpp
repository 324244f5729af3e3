/*
 * Runs one pass over a recording on a thread of its own and tells the host how it went. State
 * requests arrive in SetParam, which opens the input, starts or joins the thread, or wakes it
 * through state_changed_. On the thread, Run walks the file record by record and hands samples and
 * segment marks to the derived class, then has the output finished or aborted. Failures meet in
 * ReportProgress, whose first one stays in the later statuses.
 */
#include "recording/source/source_base.h"

#include <algorithm>
#include <cerrno>

#include "foundation/text.h"
#include "tarnel/converter.h"

namespace qTarnel {
namespace {

// No clock gets this far, and sums of later times would overflow.
constexpr int64_t kLatestTime = int64_t{1} << 60;

}  // namespace

bool source_base_t::SpoilsOutput(result_t result) {
  return KindOf(result) == Kind::kThreadFailed || KindOf(result) == Kind::kNoCodecModule;
}

result_t source_base_t::SetParam(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  const std::optional<NodeState> state = RequestedState(id, value);
  if (!state) return kOk;

  switch (*state) {
    case QTN_STATE_INIT:
      return Start();
    case QTN_STATE_STOP:
      Stop();
      return kOk;
    case QTN_STATE_PAUSE:
    case QTN_STATE_RUN:
      state_ = *state;
      state_changed_.Notify();
      return kOk;
    default:
      return Result(Kind::kNotAvailable);
  }
}

result_t source_base_t::Start() {
  if (state_ != QTN_STATE_CREATED) {
    state_ = QTN_STATE_INIT;
    return Result(Kind::kAlreadyInitialised);
  }
  // Opened before the thread starts: when this fails the state is still QTN_STATE_CREATED, so a
  // later request tries again.
  QTN_RETURN_IF_FAILED(Open());
  QTN_RETURN_IF_FAILED(thread_.Start());
  state_ = QTN_STATE_INIT;
  return kOk;
}

void source_base_t::Stop() {
  // Set before the wake-up and the join, as the thread ends its wait only on seeing this state.
  state_ = QTN_STATE_STOP;
  state_changed_.Notify();
  thread_.Join();
}

void source_base_t::Run() {
  const result_t reading = Guarded([this] { return ReadAll(); });
  const bool read_to_end = KindOf(reading) == Kind::kEndOfInput;
  // The end of input is itself a result, so that of FinishOutput is reported in its place.
  ReportProgress(Unfilterable(read_to_end ? Guarded([this] { return FinishOutput(); }) : reading));

  // A muxer that is deleted with its file still open would give half a file its final name.
  if (!read_to_end || Failed(first_failure_)) {
    // After a recorded failure this runs even though FinishOutput has run already.
    Guarded([this] {
      AbortOutput();
      return kOk;
    });
  }
  SendStatus(read_to_end ? kAllDone : Percent());
  if (!read_to_end && message_sink_ != nullptr) message_sink_->OnMsg(QTN_MSG_ABORT, nullptr);
}

bool source_base_t::WaitForRunState() {
  for (; state_ != QTN_STATE_RUN; state_changed_.Wait()) {
    if (IsStopping()) return false;
  }
  return true;
}

result_t source_base_t::ReadAll() {
  if (!WaitForRunState()) return Result(Kind::kNothingToDo);
  if (File() == nullptr) return Result(0xE0, Kind::kNullPointer);

  BeginOutput();
  while (WaitForRunState()) {
    if (IsReadToEnd()) return Result(Kind::kEndOfInput);
    QTN_RETURN_IF_FAILED(TakeRecord());
    ReportProgress(kOk);
  }
  return Result(Kind::kNothingToDo);
}

result_t source_base_t::TakeRecord() {
  // A failed read that leaves the position at, say, 500 would fail there again without end, so it
  // ends the pass; one that moved on to 540 costs only its record.
  const int64_t position = File()->Position();
  sample_t* sample = nullptr;
  const result_t code = ReadNext(sample);
  if (Failed(code) && File()->Position() == position) return Result(0xE1, Kind::kIoError);

  if (KindOf(code) == Kind::kSegmentEnd) return OnSegmentEnd();
  if (KindOf(code) == Kind::kSegmentStart) return OnSegmentStart(code);
  if (sample == nullptr) {
    // Damage loses this record, but those after it may still be whole.
    if (KindOf(code) != Kind::kSkip) ReportProgress(code);
    return kOk;
  }
  if (sample->GetTimes().time1 <= kLatestTime) return OnSample(*sample);
  ReportProgress(Result(0xE2, Kind::kBadFraming));
  return kOk;
}

// Having read everything is not yet having closed the files.
int32_t source_base_t::Percent() const {
  return File() != nullptr ? std::min<int32_t>(File()->Percent(), kAllDone - 1) : 0;
}

void source_base_t::ReportProgress(result_t result) {
  first_failure_ = FirstFailure(first_failure_, ResultForHost(result));
  // LogFailure stands first because || may skip its right side: the other way round, a failure
  // that came with a new percentage would go unlogged.
  if (LogFailure(result, progress_throttle_) || Percent() != last_percent_) SendStatus(Percent());
}

void source_base_t::NoteDelivery(result_t result) {
  if (SpoilsOutput(result)) {
    ReportProgress(result);
  } else {
    LogFailure(result, delivery_throttle_);
  }
}

bool source_base_t::LogFailure(result_t result, log_throttle_t& throttle) const {
  if (!throttle.IsNewFailure(result)) return false;
  LogError("[%s%d]:%d,%d,%d", progress_site_.tag, progress_site_.line, errno, result, Percent());
  return true;
}

void source_base_t::SendStatus(int32_t percent) {
  last_percent_ = percent;
  if (message_sink_ == nullptr) return;
  convert_status_t status = {.percent = percent, .result = first_failure_};
  if (folder_settings_ != nullptr) status.path = MakeNameRecord(folder_settings_->recording_folder);
  // The block points at a local, so it is good only during the OnMsg call.
  msg_block_t block = {QTN_MSG_KIND_CONVERT_STATUS, &status, sizeof(status)};
  message_sink_->OnMsg(QTN_MSG_STATUS, &block);
}

}  // namespace qTarnel
