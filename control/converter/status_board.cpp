/*
 * Gathers what happens to a folder and hands it out as reports. BeginFolder sets up the present
 * folder, NoteProgress and NoteOutputName update it from the passes, and EndFolder copies its
 * final state into a queue that TakeReport empties first. A new folder can therefore begin before
 * the host has heard of the last one's end. Each method takes the lock, which is not recursive, so
 * none may call another.
 */
#include "control/converter/status_board.h"

#include <algorithm>
#include <utility>

#include "foundation/file_tool.h"
#include "foundation/text.h"
#include "recording/source/source_base.h"

namespace qTarnel {

void status_board_t::Clear() {
  const std::lock_guard lock(lock_);
  endings_.clear();
  present_.reset();
  made_.clear();
}

void status_board_t::BeginFolder(const folder_settings_t& settings, int32_t pass_total) {
  const std::lock_guard lock(lock_);
  // The usual names stand in until NoteOutputName learns the real ones.
  present_ = {.path = MakeNameRecord(settings.recording_folder),
              .video_name = file_tool_t::typed_name_record(settings, OutputKind::kVideo),
              .audio_name = file_tool_t::typed_name_record(settings, OutputKind::kAudio)};
  made_.clear();
  folder_outputs_.clear();
  output_folder_ = settings.output_folder;
  pipeline_failure_ = kOk;
  pass_total_ = pass_total;
  pass_index_ = 0;
  video_named_ = false;
  audio_named_ = false;
  plain_named_ = false;
}

void status_board_t::NextPass() {
  const std::lock_guard lock(lock_);
  ++pass_index_;
}

void status_board_t::NoteProgress(int32_t pass_percent, result_t result) {
  const std::lock_guard lock(lock_);
  // Without a present folder, as after a failed ending, late messages are dropped.
  if (!present_) return;
  // In the second of two passes, 50 % gives (100 + 50) / 2 = 75.
  const int32_t percent = (pass_index_ * kAllDone + pass_percent) / pass_total_;
  // Keeps the figure from falling back, and one short of kAllDone, which is left to EndFolder.
  present_->percent = std::clamp(percent, present_->percent, kAllDone - 1);
  pipeline_failure_ = FirstFailure(pipeline_failure_, ResultForHost(result));
}

void status_board_t::EndFolder(Ending ending, result_t result) {
  const std::lock_guard lock(lock_);
  if (!present_) return;
  // The worker's own result outranks a failure noted during the passes.
  present_->result = FirstFailure(Unfilterable(result), pipeline_failure_);
  if (ending == Ending::kReadToEnd) {
    present_->percent = kAllDone;
    // The usual name of a file that was never made may be an earlier meeting's.
    if (!video_named_) present_->video_name = {};
    if (!audio_named_) present_->audio_name = {};
  }
  // Takes along the files not yet reported, and empties the list so that none is told twice.
  endings_.push_back({*present_, std::exchange(made_, {})});
  // A folder that ended well stays as the present state and goes on being reported; a failed one
  // is heard of once.
  if (Failed(present_->result)) present_.reset();
}

void status_board_t::NoteOutputName(const output_named_t& named) {
  const std::lock_guard lock(lock_);
  if (!present_) return;
  made_.push_back(named.path);
  // For the output folder "/m/a/", "/m/a/Audio Record/x.m4a" is kept as "Audio Record/x.m4a". A
  // file elsewhere is reported to the host but not listed here.
  if (named.path.starts_with(output_folder_)) {
    folder_outputs_.push_back(named.path.substr(output_folder_.size()));
  }
  if (named.participant || named.captions) return;
  bool& first_named = named.audio_only ? audio_named_ : video_named_;
  // The exchange sets the flag and returns its old value, so only the first file of each kind gets
  // past.
  if (std::exchange(first_named, true)) return;
  plain_named_ = plain_named_ || named.plain;
  name_record_t& record = named.audio_only ? present_->audio_name : present_->video_name;
  record = MakeNameRecord(file_tool_t::base_name(named.path));
}

std::vector<std::string> status_board_t::FirstOutputs() const {
  const std::lock_guard lock(lock_);
  // An empty answer makes OutputsPresent false, and the raw files are kept.
  if (!present_ || !video_named_ || plain_named_) return {};
  std::vector<std::string> names = {std::string(FieldText(present_->video_name.text))};
  if (audio_named_) names.emplace_back(FieldText(present_->audio_name.text));
  return names;
}

std::vector<std::string> status_board_t::FolderOutputs() const {
  const std::lock_guard lock(lock_);
  return folder_outputs_;
}

int32_t status_board_t::Percent() const {
  const std::lock_guard lock(lock_);
  return present_ ? present_->percent : 0;
}

bool status_board_t::HasUnreportedEnding() const {
  const std::lock_guard lock(lock_);
  return !endings_.empty();
}

std::optional<status_board_t::report_t> status_board_t::TakeReport() {
  const std::lock_guard lock(lock_);
  // An ending is handed out once, while the present state is copied and can be reported again,
  // each time with only the files made since. While endings wait, the present folder's files stay
  // in `made_`.
  if (endings_.empty()) {
    if (!present_) return std::nullopt;
    return report_t{*present_, std::exchange(made_, {})};
  }
  report_t report = std::move(endings_.front());
  endings_.pop_front();
  return report;
}

}  // namespace qTarnel
