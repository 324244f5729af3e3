#include "control/converter/status_board.h"

#include <algorithm>

#include "foundation/file_tool.h"
#include "foundation/text.h"
#include "recording/source/source_base.h"

namespace qTarnel {

void status_board_t::Clear() {
  const std::lock_guard lock(lock_);
  endings_.clear();
  present_.reset();
}

void status_board_t::BeginFolder(const folder_settings_t& settings, int32_t pass_total) {
  const std::lock_guard lock(lock_);
  present_ = {.path = MakeNameRecord(settings.recording_folder),
              .video_name = file_tool_t::typed_name_record(settings, OutputKind::kVideo),
              .audio_name = file_tool_t::typed_name_record(settings, OutputKind::kAudio)};
  pipeline_failure_ = kOk;
  pass_total_ = pass_total;
  pass_index_ = 0;
}

void status_board_t::NextPass() {
  const std::lock_guard lock(lock_);
  ++pass_index_;
}

void status_board_t::NoteProgress(int32_t pass_percent, result_t result) {
  const std::lock_guard lock(lock_);
  if (!present_) return;
  const int32_t percent = (pass_index_ * kAllDone + pass_percent) / pass_total_;
  present_->percent = std::clamp(percent, present_->percent, kAllDone - 1);
  pipeline_failure_ = FirstFailure(pipeline_failure_, ResultForHost(result));
}

void status_board_t::EndFolder(Ending ending, result_t result) {
  const std::lock_guard lock(lock_);
  if (!present_) return;
  if (ending == Ending::kReadToEnd) present_->percent = kAllDone;
  present_->result = FirstFailure(Unfilterable(result), pipeline_failure_);
  endings_.push_back(*present_);
  if (Failed(present_->result)) present_.reset();
}

int32_t status_board_t::Percent() const {
  const std::lock_guard lock(lock_);
  return present_ ? present_->percent : 0;
}

bool status_board_t::HasUnreportedEnding() const {
  const std::lock_guard lock(lock_);
  return !endings_.empty();
}

std::optional<convert_status_t> status_board_t::TakeReport() {
  const std::lock_guard lock(lock_);
  if (endings_.empty()) return present_;
  const convert_status_t report = endings_.front();
  endings_.pop_front();
  return report;
}

}  // namespace qTarnel
