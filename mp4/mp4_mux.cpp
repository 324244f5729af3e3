/*
 * Turns messages and media samples into finished MP4 or M4A files. A segment message closes the
 * open file and opens the next under a name chosen from the mode, the meeting's shared numbers and
 * the names in use; samples arriving at the two ports are then checked and passed to that file.
 * The mode bits steer most decisions: audio-only ignores pictures, and single output keeps one
 * file open across segments. Without an open file, samples are answered with kNothingToDo.
 */
#include "mp4/mp4_mux.h"

#include <atomic>

#include "foundation/clock.h"
#include "foundation/file_tool.h"
#include "foundation/meeting_numbers.h"
#include "pipeline/messages.h"
#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

// This is an integer division, so it is exact only for a timescale that is a multiple of 1000.
constexpr uint32_t kTicksPerMs = output_file_t::kTimescale / kMsPerSecond;
// Recordings from this level on are composed at a steady rate.
constexpr int32_t kSteadyRateLevel = 3;
constexpr int64_t kSteadyFrameDurationMs = 40;

class qtnCMp4MuxPort final : public qtnCNodePortBase {
 public:
  qtnCMp4MuxPort(qtnCMp4Mux& node, media_type_t type)
      : qtnCNodePortBase(node, QTN_PORT_INPUT, type), node_(node) {}

  result_t Receive(sample_if* sample) override {
    QTN_RETURN_IF_FAILED(qtnCNodePortBase::Receive(sample));
    const result_t result = node_.WriteSample(*sample);
    // The throttle limits only the logging; the caller gets the result of each sample either way.
    if (failures_.IsNewFailure(result)) LogMuxFailure(114, result, node_.Counts());
    if (Succeeded(result)) failures_.Reset();
    return result;
  }

  uint32_t OnMsg(uint32_t msg, void* block) override { return node_.HandleMessage(msg, block); }

 private:
  qtnCMp4Mux& node_;
  log_throttle_t failures_;
};

// Keeps apart the files of participants who have the same name.
uint32_t NextParticipantNumber() {
  // One counter serves all muxers of the process, and it is atomic because they may run on
  // different threads.
  static std::atomic<uint32_t> next = 0;
  return next++;
}

}  // namespace

qtnCMp4Mux::qtnCMp4Mux() : qtnCNodeBase(kMp4MuxModule) {}

qtnCMp4Mux::~qtnCMp4Mux() {
  // An exception that left a destructor would end the process, hence Guarded. There is no caller
  // to answer either, so a failure marks the run instead.
  if (Failed(Guarded([this] { return CloseOutput(); }))) MarkRunFailed();
}

result_t qtnCMp4Mux::SetParam(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  // Only the pointer is kept, so the timeline must live as long as this node uses it.
  if (id == QTN_PARAM_TIMELINE && value != nullptr) timeline_ = static_cast<timeline_t*>(value);
  if (TakeInitState(id, value)) {
    // The mode tests read this copy; until it is set, both answer false.
    mode_ = config_.mode;
    AddPort<qtnCMp4MuxPort>(*this, media_type_t{QTN_MEDIA_AAC});
    AddPort<qtnCMp4MuxPort>(*this, media_type_t{QTN_MEDIA_H264});
  }
  return kOk;
}

result_t qtnCMp4Mux::HandleMessage(uint32_t msg, void* block) {
  if (msg == QTN_MSG_SEGMENT) return OpenNext();
  if (msg == QTN_MSG_END) return CloseOutput();
  if (msg == QTN_MSG_ABORT) {
    // The file was never finished, so its destructor removes it from the disk.
    file_.reset();
  } else if (msg == QTN_MSG_VIDEO_STEM) {
    auto* stem = PayloadOf<std::string>(block);
    if (stem != nullptr && file_ && !IsAudioOnly()) *stem = file_->Name().Stem();
  } else if (msg == QTN_MSG_VIDEO_SIZE) {
    if (const auto* size = PayloadOf<extent_t>(block)) single_output_size_ = *size;
  } else if (msg == QTN_MSG_VERSION) {
    const auto* version = PayloadOf<format_version_t>(block);
    // A message without a version counts as a recent recording, which keeps the duration warnings
    // on.
    old_recording_ = version != nullptr && version->level < kSteadyRateLevel;
  }
  return kOk;
}

result_t qtnCMp4Mux::OpenNext() {
  duration_warnings_ = log_budget_t(kWarningsPerFile);
  if (IsSingleOutput()) {
    // In this mode numbering restarts at 2 at the latest, however many files came before. A file
    // that is already open simply goes on through the new segment.
    file_counter_ = std::min(file_counter_, 1);
    if (file_) return kOk;
  } else {
    if (timeline_ != nullptr) timeline_->OnNewFile();
    const auto segment_index = static_cast<int32_t>(config_.value);
    // A given segment index replaces the running counter: index 3 makes the search for a usual
    // name start at 4. Index 0 leaves the counter as it is.
    if (IsAudioOnly() && segment_index > 0) file_counter_ = segment_index;
    // A participant's muxer serves one segment, and the main muxers one segment a file.
    segment_ = IsParticipant() ? segment_index : segment_ + 1;
  }

  // The old file must be closed first: opening replaces `file_`, and the destructor would delete
  // an unfinished file. The next one is opened even if closing failed, so that one bad file does
  // not cost the following segment.
  const result_t closed = CloseOutput();
  const result_t opened = OpenOutput();
  if (Failed(opened)) {
    LogMuxFailure(464, opened, {});
    // A file that could not be begun is dropped, so that WriteSample does not write to it.
    file_.reset();
  }
  return FirstFailure(closed, opened);
}

result_t qtnCMp4Mux::OpenOutput() {
  if (folder_settings_ == nullptr) return Result(0x1B0, Kind::kNullPointer);
  file_.emplace(PrimaryName(*folder_settings_));
  // The constructor has already tried to create the file, so IsOpen tells whether the usual name
  // worked. If the plain name fails as well, Begin reports it.
  has_plain_name_ = !file_->IsOpen();
  if (has_plain_name_) {
    file_.emplace(FallbackName(*folder_settings_));
  } else {
    KeepSegmentNumber(*folder_settings_);
  }
  QTN_RETURN_IF_FAILED(file_->Begin());
  // Counted only after a successful start, so a failed attempt does not use up a number.
  ++file_counter_;
  return kOk;
}

result_t qtnCMp4Mux::CloseOutput() {
  const result_t result = file_ ? file_->Finish() : kOk;
  // The name is announced even if Finish failed after giving it, since the file then does exist
  // under that name. This must come before the reset, which destroys the name.
  if (file_ && file_->IsNamed()) AnnounceName(file_->Name().Path());
  file_.reset();
  return result;
}

// The converter tells the host, and removes the raw files only once it has seen them.
void qtnCMp4Mux::AnnounceName(const std::string& path) {
  AnnounceOutput(message_sink_, {.path = path,
                                 .audio_only = IsAudioOnly(),
                                 .participant = IsParticipant(),
                                 .plain = has_plain_name_});
}

bool qtnCMp4Mux::IsParticipant() const {
  return IsAudioOnly() && (!config_.name.empty() || config_.id != QTN_NO_CHANNEL);
}

output_name_t qtnCMp4Mux::PrimaryName(const folder_settings_t& settings) const {
  if (IsParticipant()) return ParticipantName(settings);
  const OutputKind kind = IsAudioOnly() ? OutputKind::kAudio : OutputKind::kVideo;
  // The rule holds copies, because the name object keeps it and is used again when the file is
  // finished.
  auto rule = [settings, kind](uint32_t number) {
    return file_tool_t::typed_file_name(settings, number, {}, kind);
  };
  // A number that the meeting has already settled is used without a group. Otherwise the search
  // starts one past the counter, and the files of the group must be free too.
  if (const std::optional<uint32_t> number = SegmentNumber(settings)) {
    return output_name_t(settings.output_folder, std::move(rule), *number);
  }
  // The rule is not moved here, since Group reads it in the same call and the order of the
  // arguments is not fixed.
  return output_name_t(settings.output_folder, rule, file_counter_ + 1u, Group(settings, rule));
}

// Without a meeting's numbers to share, the sound goes its own way.
output_name_t::group_t qtnCMp4Mux::Group(const folder_settings_t& settings,
                                         const output_name_t::rule_t& rule) const {
  if (settings.numbers != nullptr && !IsSingleOutput()) {
    return [settings](uint32_t number) { return SegmentFilePaths(settings, number); };
  }
  if (IsAudioOnly()) return {};
  return VideoAndCaptions(settings.output_folder, rule);
}

// The segment's number stays, and the running number that keeps namesakes apart moves on past
// names in use.
output_name_t qtnCMp4Mux::ParticipantName(const folder_settings_t& settings) const {
  const uint32_t number = SegmentNumber(settings).value_or(file_counter_ + 1u);
  // Only `running` changes from one attempt to the next: name "Guest" yields "Guest0", then
  // "Guest1", under the same segment number.
  auto rule = [settings, name = config_.name, number](uint32_t running) {
    return file_tool_t::typed_file_name(settings, number, name + std::to_string(running),
                                        OutputKind::kAudio);
  };
  return output_name_t(settings.output_folder, std::move(rule), NextParticipantNumber());
}

std::optional<uint32_t> qtnCMp4Mux::SegmentNumber(const folder_settings_t& settings) const {
  if (settings.numbers == nullptr || IsSingleOutput()) return std::nullopt;
  return settings.numbers->Of(segment_);
}

void qtnCMp4Mux::KeepSegmentNumber(const folder_settings_t& settings) const {
  // A participant's name counts with the running number, not the segment's, so keeping it would
  // give the meeting's other files a wrong number.
  if (settings.numbers == nullptr || IsSingleOutput() || IsParticipant()) return;
  settings.numbers->Keep(segment_, file_->Name().Number());
}

output_name_t qtnCMp4Mux::FallbackName(const folder_settings_t& settings) const {
  // A single video gets one fixed path from the prefix, with no number to count up.
  if (IsSingleOutput() && !IsAudioOnly()) {
    return output_name_t(file_tool_t::output_path(settings.output_folder, settings.name_prefix));
  }
  const uint32_t first = IsSingleOutput() ? 0 : file_counter_;
  auto rule = [prefix = settings.name_prefix, audio = IsAudioOnly()](uint32_t number) {
    return prefix +
           (audio ? file_tool_t::audio_file_name(number) : file_tool_t::indexed_video_name(number));
  };
  output_name_t::group_t group =
      IsAudioOnly() ? output_name_t::group_t{} : VideoAndCaptions(settings.output_folder, rule);
  return output_name_t(settings.output_folder, std::move(rule), first, std::move(group));
}

result_t qtnCMp4Mux::WriteSample(sample_if& sample) {
  if (!file_) return Result(0xCB, Kind::kNothingToDo);
  if (sample.GetMediaType().IsAudio()) return WriteAudio(sample);
  if (sample.GetMediaType().IsVideo()) return WriteVideo(sample);
  return Result(0x155, Kind::kWrongType);
}

result_t qtnCMp4Mux::WriteAudio(sample_if& sample) {
  if (sample.Payload().empty()) return kOk;
  if (sample.SideBytes().empty()) return Result(0xE1, Kind::kBadAudioConfig);
  return file_->WriteAudio(sample.Payload(), LoadPrefix<aac_side_info_t>(sample.SideBytes()));
}

result_t qtnCMp4Mux::WriteVideo(sample_if& sample) {
  // Pictures sent to an audio-only muxer are accepted and ignored, so the sender sees no failure.
  if (IsAudioOnly() || sample.Payload().empty()) return kOk;
  int64_t duration = sample.GetTimes().time2;
  if (duration < 1) return Result(0x103, Kind::kBadArgument);
  if (sample.SideBytes().empty()) return Result(0x107, Kind::kNullPointer);
  const auto side = LoadPrefix<video_frame_side_t>(sample.SideBytes());
  QTN_RETURN_IF_FAILED(CheckStartOfVideo(side));

  // The gap is taken only after the checks, so a refused frame does not use it up. It lengthens
  // this frame, which keeps the later ones in place.
  if (IsSingleOutput() && timeline_ != nullptr) duration += timeline_->TakeGap(true);
  return file_->WriteVideo(sample.Payload(), side, MovieDuration(duration, side),
                           IsSingleOutput() ? single_output_size_ : PictureSizeOf(side));
}

// The stream must start with a key frame, and each file with parameter sets.
result_t qtnCMp4Mux::CheckStartOfVideo(const video_frame_side_t& side) {
  // A picture already written shows that this file has its parameter sets. The count starts again
  // with each file, while the key frame is remembered across files: a later file may begin with a
  // frame that has config but no sync.
  const bool described = side.config != 0 || Counts().video > 0;
  if (described && (side.sync != 0 || had_key_frame_)) {
    had_key_frame_ = true;
    return kOk;
  }
  constexpr result_t kRefused = Result(0x121, Kind::kNoVideoConfig);
  if (start_refusals_.Spend()) LogError("[Z%d]:%d,%d,%d", 292, kRefused, side.sync, side.config);
  return kRefused;
}

uint32_t qtnCMp4Mux::MovieDuration(int64_t duration, const video_frame_side_t& side) {
  const uint32_t ticks = static_cast<uint32_t>(duration) * kTicksPerMs;
  // Dividing back reveals a duration that did not fit: 4294967336 ms is cut to 40 by the cast, and
  // 40 differs from it.
  if (ticks / kTicksPerMs != duration) {
    LogError("[M%d]:%" PRId64 ",%dx%d,%d,%d,%d", 321, duration, side.width, side.height, side.sync,
             file_counter_, mode_);
  }
  // Spend stands last, so the budget is charged only for a warning that is really logged.
  if (!old_recording_ && duration != kSteadyFrameDurationMs && duration_warnings_.Spend()) {
    LogError("[M%d]:%" PRId64 ",%d,%d,%d,%d", 325, duration, file_counter_, Counts().audio,
             Counts().video, duration_warnings_.Left());
  }
  return ticks;
}

}  // namespace qTarnel
