/*
 * Receives samples at two ports and settings through SetParam, and writes the recording on the
 * node's own thread. Receiving only checks, copies and queues a sample under its route; Run drains
 * the engine and reports failures and statistics. The folder and the channel and caption stores
 * must be set before an engine is opened. The host's threads and the writer's thread each take
 * their own reference to the engine, so one that is replaced lives until its last user lets go.
 */
#include "recording/writer/stream_render.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "foundation/clock.h"
#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

using namespace std::chrono_literals;

// Samples do not wake the thread: that would cost the host a system call for each. It looks for
// them this often instead, and far less often while nothing is recorded.
constexpr auto kPollInterval = 1ms;
constexpr auto kIdleWait = 100ms;
constexpr auto kReportInterval = 10s;

// Separate audio, meeting audio and the other streams.
constexpr size_t kOwnChannelCount = 3;

struct route_t {
  channel_key_t key;
  uint32_t flags;
};

// Picks the queue and the flags for a sample. Audio and the other streams share fixed channels
// under meeting 0, whoever sent them; only video that names a channel in its side data gets a key
// of its own.
route_t RouteOf(sample_if& sample) {
  const media_type_t type = sample.GetMediaType();
  const uint32_t flags = sample.GetFlags();
  if (type.IsAudio() && flags == kSampleSeparateAudio) {
    return {{0, kSeparateAudioChannel}, kSampleSeparateAudio | kSampleSyncPoint};
  }
  if (type.IsAudio()) return {{0, kMeetingAudioChannel}, kSampleSyncPoint};
  if (type.Overlaps(QTN_MEDIA_ROUTED)) return {{0, kOtherStreamsChannel}, kSampleSyncPoint};
  if (type.mask == QTN_MEDIA_CURSOR) return {{0, kOtherStreamsChannel}, flags};
  if (!type.IsVideo()) return {{0, QTN_NO_CHANNEL}, flags};
  if (sample.SideBytes().empty()) return {{0, kUnnamedVideoChannel}, flags};

  const auto side = LoadPrefix<video_side_info_t>(sample.SideBytes());
  // A key frame gets the sync point as its only flag, because the engine compares for equality
  // when it decides whether to write a sync frame event.
  const uint32_t video_flags = (side.flags & QTN_VIDEO_KEY_FRAME) != 0 ? kSampleSyncPoint : flags;
  if (side.channel == QTN_NO_CHANNEL) return {{0, kUnnamedVideoChannel}, video_flags};
  return {{sample.GetInfo().meeting, side.channel}, video_flags};
}

// Readers take such records for damage, and would lose their place in the file.
result_t CheckReadable(sample_if& sample) {
  if (sample.GetMediaType().mask > INT32_MAX) return Result(0x160, Kind::kWrongType);
  if (sample.GetTimes().time1 < 0) return Result(0x161, Kind::kBadArgument);
  // The payload and the side data are each held to the limit, not their sum, and a part of exactly
  // the limit is refused.
  const size_t longer_part = std::max(sample.Payload().size(), sample.SideBytes().size());
  return longer_part < kRecordPartLimit ? kOk : Result(0x162, Kind::kBadSize);
}

// This only queues the add commands, so it can run before the files are open. All of these
// channels have meeting 0, which matches the keys that RouteOf gives out.
result_t AddOwnChannels(record_engine_t& engine, SeparateAudio separate_audio, int64_t time) {
  const auto add = [&](uint32_t type, int32_t id) {
    qtnChannelInfo channel{};
    channel.type = type;
    channel.channel = id;
    channel.time = time;
    return engine.AddChannel(channel);
  };
  if (separate_audio == SeparateAudio::kOn) {
    QTN_RETURN_IF_FAILED(add(QTN_MEDIA_PCM, kSeparateAudioChannel));
  }
  QTN_RETURN_IF_FAILED(add(QTN_MEDIA_PCM, kMeetingAudioChannel));
  return add(QTN_MEDIA_CURSOR, kOtherStreamsChannel);
}

result_t Answer(const record_engine_t& engine, uint32_t id, qtnChannelQuery& query) {
  const channel_key_t key = {query.meeting, query.channel};
  // The answer goes back in the caller's own struct; the result only says that the question was
  // taken.
  query.answer = id == QTN_PARAM_PICTURE_HAS ? engine.HasPicture(key) : engine.HasNamePicture(key);
  return kOk;
}

result_t Command(record_engine_t& engine, uint32_t id, void* value) {
  switch (id) {
    case QTN_PARAM_ADD_CHANNEL:
      return engine.AddChannel(ValueAs<qtnChannelInfo>(value));
    case QTN_PARAM_CLOSE_CHANNEL:
      return engine.CloseChannel(ValueAs<qtnChannelInfo>(value));
    case QTN_PARAM_CHANNEL_INFO:
      return engine.AddCommand(
          ChannelEvent(EventCode::kChannelInfo, ValueAs<qtnChannelInfo>(value)));
    case QTN_PARAM_CHANNEL_TABLE:
      return engine.SetChannelTable(ValueAs<qtnChannelTable>(value));
    case QTN_PARAM_MEETING_INFO:
      return engine.AddMeetingInfo(ValueAs<qtnMeetingInfo>(value));
    case QTN_PARAM_START_MARK:
      return engine.AddCommand(EventOf(ValueAs<start_mark_t>(value)));
    case QTN_PARAM_TIME_MARK: {
      const time_mark_t& mark = ValueAs<time_mark_t>(value);
      // This mark bypasses the command queue and is written on the calling thread, which waits for
      // the writer's lock and for all that is queued.
      if (mark.flags == kClockSetBackMark) return engine.WriteAfterAllQueued(EventOf(mark));
      return engine.AddCommand(EventOf(mark));
    }
    case QTN_PARAM_CTRL_INFO:
      return engine.AddCommand(EventOf(ValueAs<qtnCtrlInfo>(value)));
    case QTN_PARAM_FLASH_DETECT:
      return engine.AddCommand(EventOf(ValueAs<qtnFlashDetectInfo>(value)));
    case QTN_PARAM_VIDEO_TRANSPARENCY:
      return engine.AddCommand(EventOf(ValueAs<qtnVideoTransparencyInfo>(value)));
    case QTN_PARAM_BACKSPLASH:
      return engine.AddCommand(EventOf(ValueAs<qtnBackSplashPic>(value)));
    case QTN_PARAM_PICTURE_SET:
      return engine.SetPicture(ValueAs<qtnSampleInfo>(value));
    case QTN_PARAM_PICTURE_HAS:
    case QTN_PARAM_FLAG_QUERY:
      return Answer(engine, id, ValueAs<qtnChannelQuery>(value));
    default:
      // Apply passes on every id it does not handle itself, so ids that mean nothing to the engine
      // end here and must not fail.
      return kOk;
  }
}

}  // namespace

qtnCStreamRender::qtnCStreamRender() : qtnCNodeBase(kStreamRenderModule) {}

qtnCStreamRender::~qtnCStreamRender() {
  // The thread uses this object's members, so it must be joined before they go, and no exception
  // may leave a destructor.
  Guarded([this] { return Stop(); });
}

result_t qtnCStreamRender::SetParam(uint32_t id, void* value) {
  return Guarded([&] { return Apply(id, value); });
}

result_t qtnCStreamRender::Apply(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  // The cases below turn the pointer into a reference, so none of them may see a null one.
  if (value == nullptr) return kOk;
  switch (id) {
    case QTN_PARAM_STATE:
      return ChangeState(ValueAs<NodeState>(value));
    case QTN_PARAM_REC_OPEN:
      return OpenEngine(ValueAs<open_block_t>(value));
    case QTN_PARAM_CHANNEL_STORE:
      // An engine copies the store pointers when it is made, so a change here reaches the next
      // engine and not the open one.
      stores_.channels = &ValueAs<channel_info_mgr_t>(value);
      return kOk;
    case QTN_PARAM_CAPTION_STORE:
      stores_.captions = &ValueAs<caption_store_t>(value);
      return kOk;
    case QTN_PARAM_RESOURCE_MGR:
      stores_.resources = &ValueAs<resource_mgr_t>(value);
      return kOk;
    case QTN_PARAM_SEPARATE_AUDIO:
      // Exactly 1 means on; 2, for example, means off. The value is read when an engine is opened.
      separate_audio_ = ValueAs<uint32_t>(value) == 1 ? SeparateAudio::kOn : SeparateAudio::kOff;
      return kOk;
    default:
      const std::shared_ptr<record_engine_t> engine = Engine();
      return engine != nullptr ? Command(*engine, id, value) : kOk;
  }
}

result_t qtnCStreamRender::ChangeState(NodeState state) {
  switch (state) {
    case QTN_STATE_INIT:
      return Initialise();
    case QTN_STATE_STOP:
      return Stop();
    case QTN_STATE_PAUSE:
      // The thread keeps running in a pause and still drains what was queued before it.
      state_ = state;
      return kOk;
    case QTN_STATE_RUN:
      // Set before the wake-up, so that a thread sleeping through the idle wait finds the new
      // state at once.
      state_ = state;
      wakeup_.Notify();
      return thread_.Start();
    default:
      return Result(Kind::kNotAvailable);
  }
}

result_t qtnCStreamRender::Initialise() {
  // The ports are added only when the node leaves its created state. Any later init still starts
  // the thread, but answers that the node was already started.
  const bool is_first = state_.exchange(QTN_STATE_INIT) == QTN_STATE_CREATED;
  if (is_first) {
    AddPort<qtnCStreamRenderPort>(*this, media_type_t{QTN_MEDIA_AUDIO});
    AddPort<qtnCStreamRenderPort>(*this, media_type_t{QTN_MEDIA_VIDEO | QTN_MEDIA_OTHER});
  }
  QTN_RETURN_IF_FAILED(thread_.Start());
  return is_first ? kOk : Result(0x147, Kind::kAlreadyStarted);
}

result_t qtnCStreamRender::Stop() {
  // The order matters: the state ends the loop, the wake-up cuts its wait short, and after the
  // join no Drain can run beside the close.
  state_ = QTN_STATE_STOP;
  wakeup_.Notify();
  thread_.Join();
  // Closing here rather than on the thread tags the files however far that had come.
  const std::shared_ptr<record_engine_t> engine = Engine();
  return engine != nullptr ? engine->Close() : kOk;
}

result_t qtnCStreamRender::OpenEngine(const open_block_t& block) {
  if (const auto open = Engine(); open != nullptr && !open->IsClosed()) {
    // With an engine still open this is a resume: only the block's time is used, and its marker
    // type and slot count are ignored.
    return open->WriteMarker(kResumeMarker, block.time);
  }
  if (folder_settings_ == nullptr || stores_.channels == nullptr || stores_.captions == nullptr) {
    return Result(0x8C, Kind::kNullPointer);
  }
  // Negative extra slots count as none: 5 extra ask for 8 slots, and -2 for 3.
  auto engine =
      std::make_shared<record_engine_t>(stores_, kOwnChannelCount + std::max(block.extra_slots, 0));
  QTN_RETURN_IF_FAILED(AddOwnChannels(*engine, separate_audio_, block.time));
  // The engine is published only after this succeeds, so a failed open leaves engine_ as it was.
  QTN_RETURN_IF_FAILED(engine->Open(*folder_settings_, separate_audio_, block));
  const std::lock_guard lock(engine_lock_);
  // The former engine ends up in the local pointer, which is destroyed after the lock is released,
  // so its clean-up holds up nobody who asks for the engine.
  engine_.swap(engine);
  return kOk;
}

std::shared_ptr<record_engine_t> qtnCStreamRender::Engine() const {
  const std::lock_guard lock(engine_lock_);
  return engine_;
}

result_t qtnCStreamRender::Record(sample_if& sample) {
  const std::shared_ptr<record_engine_t> engine = Engine();
  if (engine == nullptr) return Result(0x15D, Kind::kNullPointer);
  // Checked before the copy, so a refused sample costs no memory.
  QTN_RETURN_IF_FAILED(CheckReadable(sample));
  sample_ptr_t copy = MakeSample();
  QTN_RETURN_IF_FAILED(copy->CopyFrom(sample));

  const route_t route = RouteOf(sample);
  sample_info_t info = sample.GetInfo();
  // The copy keeps its real meeting, though its queue may be under meeting 0. The engine tells
  // separate audio from the rest by this channel.
  info.channel = route.key.channel;
  copy->SetInfo(info);
  copy->SetFlags(route.flags);
  return engine->PushSample(route.key, std::move(copy));
}

void qtnCStreamRender::Run() {
  interval_timer_t report_timer;
  result_t reported = kOk;
  for (NodeState state = state_; state != QTN_STATE_STOP; state = state_) {
    const std::shared_ptr<record_engine_t> engine = Engine();
    if (engine == nullptr) {
      wakeup_.WaitFor(kIdleWait);
      continue;
    }
    const bool running = state == QTN_STATE_RUN;
    const auto [did_work, code] = engine->Drain();
    // A failure is reported during a pause too: nothing would bring it up later.
    if (code != reported || (running && report_timer.Elapsed(kReportInterval))) {
      Report(*engine, code);
      // A failure that repeats in every pass is reported once, and so is the return to success.
      // While running, the timer also brings a report every ten seconds.
      reported = code;
    }
    // A failing disk is given a moment before the next try.
    if (running && did_work && Succeeded(code)) continue;
    // When running, or when a pause still had something to write, the wait is 1 ms; an idle pause
    // waits 100 ms.
    wakeup_.WaitFor(running || did_work ? kPollInterval : kIdleWait);
  }
}

void qtnCStreamRender::Report(const record_engine_t& engine, result_t code) {
  if (message_sink_ == nullptr) return;
  // Statistics takes the writer's lock itself, so this must be called after Drain has released it.
  record_stats_t stats = engine.Statistics();
  message_sink_->OnMsg(QTN_MSG_RECORD_STATS, &stats);
  record_status_t status = {.code = code, .reserved = {}};
  msg_block_t block = {QTN_MSG_KIND_RECORD_STATUS, &status, sizeof(status)};
  // Both messages point at locals, so the pointers are good only during the call.
  message_sink_->OnMsg(QTN_MSG_STATUS, &block);
}

result_t qtnCStreamRenderPort::Receive(sample_if* sample) {
  QTN_RETURN_IF_FAILED(qtnCNodePortBase::Receive(sample));
  if (!sample->GetMediaType().Overlaps(GetMediaType().mask)) return Result(0x2C, Kind::kWrongType);
  // An exception, such as running out of memory during the copy, becomes a result here and does
  // not reach the sender.
  return Guarded([&] { return node_.Record(*sample); });
}

}  // namespace qTarnel
