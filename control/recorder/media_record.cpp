/*
 * Runs the recorder's life cycle and passes the host's samples, settings and polls to a graph of
 * one node. Start builds the graph if there is none, opens the files, replays the cached settings
 * and only then lets samples through; Resume is a Start with the resume flag. Pause and Stop shut
 * the sample path before the graph changes state, and only Stop marks the files as closed. Events
 * that wait for the sound are set at each of these changes, so none drifts into the next part.
 */
#include "control/recorder/media_record.h"

#include <string>
#include <utility>

#include "control/node_table.h"
#include "control/recorder/sample_copy.h"
#include "pipeline/module_names.h"
#include "recording/format/framing.h"

namespace qTarnel {
namespace {

constexpr result_t kNullRecord = Result(0x9C, Kind::kNullPointer);

// Resume wins when both flags are set; with neither, the marker is kSegmentEndMarker.
int32_t FirstMarkerType(uint32_t start_flags) {
  if ((start_flags & QTN_START_RESUME) != 0) return kResumeMarker;
  return (start_flags & QTN_START_SEGMENT_MARK) != 0 ? kSegmentStartMarker : kSegmentEndMarker;
}

// A picture that stands until the next, as an avatar or a backdrop, unlike a stream's frames: the
// reading order cannot tell from its own stamps that the host's clock was set back.
bool IsStillPicture(const qtnSampleInfo& record) { return (record.type & QTN_MEDIA_AVATAR) != 0; }

// The frame of an interface call that takes a record.
template <typename Body>
result_t CallLocked(std::mutex& mutex, const void* record, Body&& body) {
  if (record == nullptr) return kNullRecord;
  return Guarded([&] {
    const std::lock_guard lock(mutex);
    return body();
  });
}

}  // namespace

// Stop refuses a null record, so an empty one is passed. It runs here because the members that the
// graph's node uses are still alive.
qtnCMediaRecordImpl::~qtnCMediaRecordImpl() {
  qtnStartInfo info{};
  Stop(&info);
}

uint32_t qtnCMediaRecordImpl::Start(qtnStartInfo* info) {
  return CallLocked(run_lock_, info, [&] { return StartRun(*info); });
}

uint32_t qtnCMediaRecordImpl::Stop(qtnStartInfo* info) {
  // A stop flagged as QTN_STOP_FOR_PAUSE changes nothing: state, files and graph stay as they are.
  return CallLocked(run_lock_, info,
                    [&] { return info->flags == QTN_STOP_FOR_PAUSE ? kOk : StopRun(); });
}

uint32_t qtnCMediaRecordImpl::Pause(qtnStartInfo* info) {
  return CallLocked(run_lock_, info, [&] { return PauseRun(info->time); });
}

uint32_t qtnCMediaRecordImpl::Resume(qtnStartInfo* info) {
  return CallLocked(run_lock_, info, [&] { return ResumeRun(*info); });
}

uint32_t qtnCMediaRecordImpl::AddChannel(qtnChannelInfo* channel) {
  return CallLocked(settings_lock_, channel, [&] {
    // The node exists only once a Start has built the graph, so a channel cannot be added before
    // that.
    if (node_ == nullptr) return Result(0x146, Kind::kNullPointer);
    return node_->SetParam(QTN_PARAM_ADD_CHANNEL, channel);
  });
}

uint32_t qtnCMediaRecordImpl::CloseChannel(qtnChannelInfo* channel) {
  return CallLocked(settings_lock_, channel,
                    [&] { return SendToNode(QTN_PARAM_CLOSE_CHANNEL, channel); });
}

uint32_t qtnCMediaRecordImpl::Poll() {
  return Guarded([this] { return ReportToHost(); });
}

uint32_t qtnCMediaRecordImpl::PushSample(qtnSampleInfo* sample) {
  if (sample == nullptr) return kNullRecord;
  const result_t result = Guarded([&] { return PushInTurn(*sample); });
  // The meeting's sound has told whether the clock was set back, and the mark of a step is queued.
  if (waiting_events_.HasAny() && IsMeetingSound(*sample)) {
    const std::lock_guard lock(settings_lock_);
    // Another thread may have paused or stopped the run since the push; LeaveRunning has then
    // already set what was waiting.
    if (state_ == QTN_STATE_RUN) waiting_events_.SetAll();
  }
  return result;
}

result_t qtnCMediaRecordImpl::PushInTurn(qtnSampleInfo& sample) {
  // Only still pictures take the settings lock here; other samples go straight to the sample path.
  if (IsStillPicture(sample)) {
    const std::lock_guard lock(settings_lock_);
    if (WaitsForTheSound(sample.time)) {
      // The event runs after this call has returned, so it holds its own sample_copy_t and not a
      // reference to the host's sample. The caller has its kOk by then, and the result of the late
      // push is dropped.
      waiting_events_.Add([this, copy = sample_copy_t(sample)]() mutable {
        qtnSampleInfo record = copy.Record();
        sample_path_.Push(record);
      });
      return kOk;
    }
  }
  return sample_path_.Push(sample);
}

uint32_t qtnCMediaRecordImpl::Set(int32_t id, void* value) {
  // Null is accepted here, before CallLocked would turn it into an error.
  if (value == nullptr) return kOk;
  return CallLocked(settings_lock_, value, [&] { return SetValue(id, value); });
}

uint32_t qtnCMediaRecordImpl::Get(int32_t id, void* value) {
  if (value == nullptr) return kOk;
  return CallLocked(settings_lock_, value, [&] { return GetValue(id, value); });
}

result_t qtnCMediaRecordImpl::StartRun(const qtnStartInfo& info) {
  QTN_RETURN_IF_FAILED(TakeStartSettings(info.flags));
  if (graph_ == nullptr) QTN_RETURN_IF_FAILED(BuildGraph());
  sample_path_.Restart(info.flags);
  // A paused start readies the graph but opens no files and sends no marks; a later Resume does
  // both.
  if ((info.flags & QTN_START_PAUSED) != 0) {
    LeaveRunning(QTN_STATE_PAUSE);
    return graph_->SetState(QTN_STATE_PAUSE);
  }
  health_.ClearTimer();
  // Open files take a resume marker, like a Resume's; and the part after such a marker holds only
  // the layouts and sticky samples that are sent again.
  const bool resumes = files_open_ || (info.flags & QTN_START_RESUME) != 0;
  // This call sets files_open_, so `resumes` has to be worked out before it; read afterwards, the
  // flag would make each start look like a resume.
  QTN_RETURN_IF_FAILED(OpenFiles(info));
  QTN_RETURN_IF_FAILED(MarkStartAndRun(info));
  return resumes ? RepeatForNewPart(info.time) : kOk;
}

result_t qtnCMediaRecordImpl::TakeStartSettings(uint32_t flags) {
  const std::lock_guard lock(settings_lock_);
  // Into open files, a Start begins a new part: they belong to the one before.
  waiting_events_.SetAll();
  facts_.start_flags = flags;
  if (folder_settings_.output_folder.empty()) return Result(0xA6, Kind::kBadPath);
  // A folder set while files are open, as during a pause, takes effect only at a Start that
  // follows a Stop.
  if (!files_open_) run_folder_ = folder_settings_;
  if ((flags & QTN_START_RESUME) == 0) facts_.sticky_tables = 0;
  return kOk;
}

// The graph stays in a local until each step has succeeded, so a failure leaves graph_ null and
// the next Start builds it afresh.
result_t qtnCMediaRecordImpl::BuildGraph() {
  auto graph = std::make_unique<node_graph_t>(MakeNode, run_folder_, &health_);
  std::unique_ptr<qtnINode> new_node;
  QTN_RETURN_IF_FAILED(graph->AddNode(new_node, kStreamRenderModule, 0));
  // Moving the unique_ptr into the graph does not move the node, so this reference stays good for
  // node_.
  qtnINode& node = *new_node;
  QTN_RETURN_IF_FAILED(node.SetParam(QTN_PARAM_CHANNEL_STORE, &channel_store_));
  QTN_RETURN_IF_FAILED(node.SetParam(QTN_PARAM_CAPTION_STORE, &caption_store_));
  QTN_RETURN_IF_FAILED(node.SetParam(QTN_PARAM_RESOURCE_MGR, &resource_store_));
  QTN_RETURN_IF_FAILED(graph->InsertNode(std::move(new_node)));
  QTN_RETURN_IF_FAILED(graph->SetState(QTN_STATE_INIT));

  graph_ = std::move(graph);
  // The run lock is already held; this one is needed too, because AddChannel reads node_ under it
  // alone.
  const std::lock_guard lock(settings_lock_);
  node_ = &node;
  return kOk;
}

result_t qtnCMediaRecordImpl::OpenFiles(const qtnStartInfo& info) {
  uint32_t separate_audio = (info.flags & QTN_START_SEPARATE_AUDIO) != 0 ? 1 : 0;
  // Sent even when it is 0, since the node is reused and could still hold the choice of an earlier
  // run.
  QTN_RETURN_IF_FAILED(node_->SetParam(QTN_PARAM_SEPARATE_AUDIO, &separate_audio));
  open_block_t block = {FirstMarkerType(info.flags), extra_slots_, info.time};
  QTN_RETURN_IF_FAILED(node_->SetParam(QTN_PARAM_REC_OPEN, &block));
  files_open_ = true;
  return kOk;
}

// Under one hold of the lock, so that no record of the host's is cached after the replay.
result_t qtnCMediaRecordImpl::MarkStartAndRun(const qtnStartInfo& info) {
  const std::lock_guard lock(settings_lock_);
  QTN_RETURN_IF_FAILED(param_cache_.Replay(*node_, info.time));
  start_mark_t start_mark = {info.time, facts_.options};
  QTN_RETURN_IF_FAILED(node_->SetParam(QTN_PARAM_START_MARK, &start_mark));
  time_mark_t time_mark = {info.time, info.flags, TimeNow()};
  QTN_RETURN_IF_FAILED(node_->SetParam(QTN_PARAM_TIME_MARK, &time_mark));

  QTN_RETURN_IF_FAILED(graph_->SetState(QTN_STATE_RUN));
  state_ = QTN_STATE_RUN;
  // Opened last, so that the host's samples find the settings, the marks and the running state in
  // place.
  sample_path_.Open(*node_);
  return kOk;
}

result_t qtnCMediaRecordImpl::StopRun() {
  LeaveRunning(QTN_STATE_STOP);
  if (graph_ == nullptr) return kOk;
  files_open_ = false;
  // The graph stops before the pending failure is taken, so one that the node reports while
  // stopping is included.
  const result_t closed = graph_->SetState(QTN_STATE_STOP);
  // No report follows, so this is the last chance to tell the host of a failed write.
  return FirstFailure(closed, health_.TakeUnsentFailure());
}

result_t qtnCMediaRecordImpl::PauseRun(int64_t time) {
  if (state_ == QTN_STATE_STOP || state_ == QTN_STATE_PAUSE) return kOk;
  LeaveRunning(QTN_STATE_PAUSE);
  // Before the first Start there is no graph, and only the state changes.
  if (graph_ == nullptr) return kOk;
  time_mark_t mark = {time, QTN_START_PAUSED};
  node_->SetParam(QTN_PARAM_TIME_MARK, &mark);
  graph_->SetState(QTN_STATE_PAUSE);
  return kOk;
}

// Overwrites the flags in the host's own record. Only the separate-audio choice is carried over,
// so a recording that was started paused does not pause again. StartRun stores the new flags,
// which keeps the choice for further resumes.
result_t qtnCMediaRecordImpl::ResumeRun(qtnStartInfo& info) {
  if (state_ == QTN_STATE_RUN) return kOk;
  // Only a Start changes the start flags, and none can run now.
  info.flags = (facts_.start_flags & QTN_START_SEPARATE_AUDIO) | QTN_START_RESUME;
  return StartRun(info);
}

result_t qtnCMediaRecordImpl::RepeatForNewPart(int64_t time) {
  const std::lock_guard lock(settings_lock_);
  // Sticky samples are pushed even if the table could not be sent; the table's result is the one
  // returned.
  const result_t result = layout_table_.StampAndSendTo(*node_, time);
  RepushStickySamples(sticky_samples_, time);
  return result;
}

void qtnCMediaRecordImpl::LeaveRunning(NodeState state) {
  const std::lock_guard lock(settings_lock_);
  // This must come before Shut, because a still picture that waited is pushed through the sample
  // path.
  waiting_events_.SetAll();
  state_ = state;
  sample_path_.Shut();
  // A pause keeps the cache, which the next Resume replays.
  if (state == QTN_STATE_STOP) param_cache_.Clear();
}

result_t qtnCMediaRecordImpl::ReportToHost() {
  std::unique_lock lock(settings_lock_);
  // The order counts: outside a run the timer is left alone, while a due report without a host is
  // used up.
  if (state_ != QTN_STATE_RUN || !health_.ReportIsDue() || host_ == nullptr) return kOk;
  qtnIMsgCallBack& host = *host_;
  const recorder_facts_t facts = facts_;
  const std::string folder = run_folder_.recording_folder;
  // Released before the disk is looked at and the host is called, so the host may call Set or Get
  // from within OnMsg. The host object is not copied and has to outlive both calls.
  lock.unlock();

  KeepReport(health_.TakeHealth(folder), facts);
  host.OnMsg(QTN_MSG_REPORT, &sent_.text_block);
  return host.OnMsg(QTN_MSG_STATUS, &sent_.status_block);
}

void qtnCMediaRecordImpl::KeepReport(const health_t& health, const recorder_facts_t& facts) {
  std::string text = BuildHealthReport(health, facts, sample_path_.AudioCounts());
  const std::lock_guard lock(report_lock_);
  // The text must be in its final place before the block below takes its address.
  sent_.text = std::move(text);
  // The size counts the closing zero: 120 characters give 121.
  sent_.text_block = {QTN_MSG_KIND_REPORT_TEXT, sent_.text.data(),
                      static_cast<uint32_t>(sent_.text.size() + 1)};
  sent_.status = {.code = ResultForHost(health.status), .reserved = {}};
  sent_.status_block = {QTN_MSG_KIND_RECORD_STATUS, &sent_.status, sizeof(sent_.status)};
}

}  // namespace qTarnel
