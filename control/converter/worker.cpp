// The converter's worker thread: one folder after another, each through its checks, its passes and
// the decision about its raw files.
#include <cerrno>

#include "control/converter/converter.h"
#include "control/converter/folder_checks.h"
#include "control/converter/graph_building.h"
#include "foundation/file_tool.h"
#include "foundation/log.h"
#include "foundation/meeting_numbers.h"
#include "recording/source/source_base.h"

namespace qTarnel {
namespace {

// A media file that grows by more than this during its conversion is still being recorded.
constexpr int64_t kHarmlessGrowth = 1000;
constexpr std::chrono::milliseconds kTurnRetryInterval{50};
// The main pass, and the separate-audio pass where there is a separate-audio file.
constexpr int32_t kMainPassOnly = 1;
constexpr int32_t kBothPasses = 2;

}  // namespace

uint32_t qtnCTarnelImpl::OnMsg(uint32_t msg, void* block) {
  const auto* status = PayloadOf<convert_status_t>(block);
  if (msg == QTN_MSG_STATUS && status != nullptr &&
      static_cast<msg_block_t*>(block)->kind == QTN_MSG_KIND_CONVERT_STATUS) {
    board_.NoteProgress(status->percent, status->result);
    if (status->percent >= kAllDone) pass_state_ = PassState::kReadToEnd;
  } else if (msg == QTN_MSG_ABORT) {
    pass_state_ = PassState::kBrokenOff;
  } else if (const auto* named = PayloadOf<output_named_t>(block);
             msg == QTN_MSG_OUTPUT_NAMED && named != nullptr) {
    // Before the next file is named or removed, so that a stop anywhere finds it in the journal.
    if (journal_ != nullptr) journal_->Note(named->path);
    board_.NoteOutputName(*named);
    return kOk;
  }
  wakeup_.Notify();
  return kOk;
}

void qtnCTarnelImpl::Run() {
  while (std::optional<task_t> task = WaitForTask()) ConvertTask(*task);
}

std::optional<qtnCTarnelImpl::task_t> qtnCTarnelImpl::WaitForTask() {
  for (; !stop_; wakeup_.Wait()) {
    const std::lock_guard lock(lock_);
    if (!tasks_.empty()) {
      task_t task = {.id = static_cast<uint32_t>(tasks_.size()),
                     .skip_verification = skip_verification_,
                     .identity_option = identity_option_};
      task.settings = std::move(tasks_.extract(tasks_.begin()).mapped());
      task.settings.name_suffix = settings_.name_suffix;
      return task;
    }
    // Until the host has heard of the end, it may rightly expect to add another folder.
    if (LastPassIsComplete() && !board_.HasUnreportedEnding()) break;
  }
  return std::nullopt;
}

// Two converters of one recording would write into each other's files.
std::unique_ptr<file_lock_t> qtnCTarnelImpl::WaitForTurn(const folder_settings_t& settings) {
  FindRawFiles(settings);
  auto turn = std::make_unique<file_lock_t>(settings.SourcePath(kEventFileName));
  for (; !stop_; wakeup_.WaitFor(kTurnRetryInterval)) {
    if (turn->TryLockExclusively()) return turn;
  }
  return nullptr;
}

void qtnCTarnelImpl::ConvertTask(task_t& task) {
  pass_state_ = PassState::kRunning;
  task.settings.numbers = std::make_shared<meeting_numbers_t>();
  const result_t result = Guarded([&] {
    const std::unique_ptr<file_lock_t> turn = WaitForTurn(task.settings);
    if (turn == nullptr) return kOk;

    const bool with_separate_audio =
        file_tool_t::exists(task.settings.SourcePath(kSeparateAudioFileName));
    board_.BeginFolder(task.settings, with_separate_audio ? kBothPasses : kMainPassOnly);

    // A log of its own, so that no other folder's errors decide about this one's raw files.
    const auto logger = std::make_shared<task_logger_t>();
    const current_logger_scope_t scope(logger);
    logger->SetFolder(task.settings.output_folder, task.id);

    TakeOverAbandonedOutputs(task.settings);
    const result_t passes = TakeUpEarlierRemoval(task) == NoteStanding::kFinishable
                                ? FinishEarlierRemoval(task)
                                : RunJournaled(task, with_separate_audio);
    logger->CloseIfClean();
    return passes;
  });
  if (stop_) return;
  board_.EndFolder(LastPassIsComplete() ? Ending::kReadToEnd : Ending::kBrokenOff, result);
}

// Only a run that would remove the raw files itself looks at the note of one that removed them.
// A note that allows nothing is set aside, and the raw files are converted as they stand.
NoteStanding qtnCTarnelImpl::TakeUpEarlierRemoval(const task_t& task) const {
  if (!RemovalIsAllowed(task.settings)) return NoteStanding::kAbsent;
  const NoteStanding standing = ReadRemovalNote(task.settings.SourcePath({}));
  if (standing == NoteStanding::kVoid) SetRemovalNoteAside(task.settings.SourcePath({}));
  return standing;
}

// An earlier run made the whole output and died while it removed the raw files, which no longer
// make a recording. The folder ends as converted, and names no file of this run.
result_t qtnCTarnelImpl::FinishEarlierRemoval(const task_t& task) {
  file_lock_t media_file(task.settings.SourcePath(kMediaFileName));
  if (!media_file.TryLockShared()) return Result(Kind::kFolderInUse);
  // The note outranks the journal of the run that wrote it.
  SetJournalAside(task.settings.SourcePath({}));
  if (!FinishRemoval(task.settings.SourcePath({}))) return Result(Kind::kFolderInUse);
  pass_state_ = PassState::kReadToEnd;
  return kOk;
}

bool qtnCTarnelImpl::RemovalIsAllowed(const folder_settings_t& settings) const {
  return ConvertsInPlace(settings) && !keep_raw_files_ && !CleanTempDisabled();
}

// The journal is begun before any node's thread, and ended after the last one was joined.
result_t qtnCTarnelImpl::RunJournaled(task_t& task, bool with_separate_audio) {
  journal_ = conversion_journal_t::Begin(task.settings.SourcePath({}), task.settings.output_folder);
  const result_t passes = RunPasses(task, with_separate_audio);
  if (Succeeded(passes) && LastPassIsComplete()) CleanUp(task);
  // A run that was stopped, broke off or lost part of the meeting leaves its journal to the next,
  // which makes its numbers again. The outputs of one that read everything whole stand on their
  // own.
  const bool whole = LastPassIsComplete() && !CurrentTaskLogger()->Has(LogFlag::kError);
  if (journal_ != nullptr && (whole || !journal_->HasNotedAny())) journal_->End();
  journal_.reset();
  return passes;
}

result_t qtnCTarnelImpl::RunPasses(task_t& task, bool with_separate_audio) {
  if (const result_t result = RunMainPass(task); Failed(result)) {
    CurrentTaskLogger()->SetFolder(task.settings.output_folder, 0);
    LogError("[Z%d]:%d,%d,%d,%d", 1915, errno, result, board_.Percent(), result);
    return result;
  }
  if (!with_separate_audio || !LastPassIsComplete()) return kOk;

  pass_state_ = PassState::kRunning;
  board_.NextPass();
  const result_t result = RunSeparateAudioPass(task);
  if (Failed(result)) LogError("[Z%d]:%d,%d,%d", 1944, errno, result, board_.Percent());
  return result;
}

// A pass deletes its graph before it returns, so that whatever the nodes log as they go counts.
result_t qtnCTarnelImpl::RunMainPass(task_t& task) {
  // The meeting so far would take the numbers of its files, and its recorder has yet to write the
  // tags by which the files are verified.
  if (IsBeingRecorded(task.settings)) return Result(0x5E3, Kind::kFolderInUse);
  QTN_RETURN_IF_FAILED(PrecheckTask(task.settings, task.raw_size));
  if (!task.skip_verification) {
    const result_t verified = VerifyTask(task.settings);
    // A damaged tag file has lost lines, and says nothing of how the raw files were changed.
    if (KindOf(verified) == Kind::kDamagedRecording) return verified;
    if (Failed(verified)) return Result(Kind::kVerificationFailed);
  }
  std::unique_ptr<record_reader_set_t> readers;
  QTN_RETURN_IF_FAILED(OpenReaderSet(readers, task.settings, task.identity_option));

  node_graph_t graph(factory_, task.settings, this);
  QTN_RETURN_IF_FAILED(BuildConvertGraph(graph, *readers));
  WaitForPass();
  return kOk;
}

result_t qtnCTarnelImpl::RunSeparateAudioPass(const task_t& task) {
  folder_settings_t settings = task.settings;
  node_graph_t graph(factory_, settings, this);
  QTN_RETURN_IF_FAILED(BuildAudioRecordGraph(graph, settings, task.identity_option));
  WaitForPass();
  return kOk;
}

void qtnCTarnelImpl::WaitForPass() {
  while (pass_state_ == PassState::kRunning && !stop_) wakeup_.Wait();
}

void qtnCTarnelImpl::CleanUp(const task_t& task) {
  const folder_settings_t& settings = task.settings;
  if (!ConvertsInPlace(settings)) return;
  // A paused recording does not grow, but its recorder holds a lock. Held shared, the lock keeps
  // any recorder from starting on the files until they are gone.
  file_lock_t media_file(settings.SourcePath(kMediaFileName));
  const bool is_open = !media_file.TryLockShared();
  const int64_t size = MediaFileSize(settings);
  if (is_open || size > task.raw_size + kHarmlessGrowth) {
    LogError("[Z%d]:%d,%d,%" PRId64 ",%" PRId64, 1976, errno, kOk, task.raw_size, size);
    return;
  }
  if (!RemovalIsAllowed(settings) || CurrentTaskLogger()->Has(LogFlag::kError)) return;
  if (!OutputsPresent(settings, board_.FirstOutputs())) return;
  if (!file_tool_t::sync_dir(settings.output_folder)) return;
  const auto end_journal = [this] {
    if (journal_ != nullptr) journal_->End();
    journal_.reset();
  };
  if (!RemoveRawFiles(settings, board_.FolderOutputs(), end_journal)) {
    LogError("[Z%d]:%d", 1981, errno);
  }
}

}  // namespace qTarnel
