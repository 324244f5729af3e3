/*
 * Queues a host's folders in tasks_ and, when polled, hands back the status and the names of files
 * made from board_. Each task starts from the settings of the one before, so a host may leave out
 * what stays the same. Init starts the worker and Uninit ends it. lock_ guards the shared fields
 * and worker_lock_ keeps Init and Uninit apart; where both are needed, worker_lock_ is taken
 * first.
 */
#include "control/converter/converter.h"

#include "control/converter/folder_checks.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr std::chrono::seconds kPollInterval{1};
constexpr std::chrono::seconds kIdlePollInterval{30};

std::string_view TextOf(const qtnPathInfo* info) {
  return info != nullptr ? FieldText(info->text) : std::string_view();
}

bool IsGiven(const qtnPathInfo* name) { return name != nullptr && name->length > 0; }

// An empty text stands for what the previous task had.
result_t ReadTask(folder_settings_t& settings, const qtnPathInfo* folder, const qtnPathInfo* name,
                  const qtnPathInfo* output_folder) {
  const bool has_folder = TextOf(folder).empty() ? !settings.recording_folder.empty()
                                                 : settings.SetSourceFolder(TextOf(folder));
  if (!has_folder) return Result(0x5C3, Kind::kBadPath);

  const bool has_output = TextOf(output_folder).empty()
                              ? !settings.output_folder.empty()
                              : settings.SetOutputFolder(TextOf(output_folder));
  if (!has_output) return Result(0x5C8, Kind::kBadPath);

  // Three cases: no name clears the earlier one, a name with text replaces it, and a name with a
  // length but no text keeps it, which fails if there is none to keep.
  if (!IsGiven(name)) {
    settings.SetName({});
    return kOk;
  }
  if (!TextOf(name).empty()) settings.SetName(TextOf(name));
  return settings.name_prefix.empty() ? Result(0x5CF, Kind::kBadPath) : kOk;
}

}  // namespace

uint32_t qtnCTarnelImpl::Init() {
  return Guarded([this] {
    const std::lock_guard turn(worker_lock_);
    const std::lock_guard lock(lock_);
    poll_timer_.Clear();
    if (initialised_) return kOk;

    // Uninit leaves this true, so it must be reset before the worker starts, or the new run could
    // end at once.
    stop_ = false;
    pass_state_ = PassState::kRunning;
    board_.Clear();
    answer_ = {};
    QTN_RETURN_IF_FAILED(worker_.Start());
    initialised_ = true;
    return kOk;
  });
}

uint32_t qtnCTarnelImpl::Uninit() {
  return Guarded([this] {
    const std::lock_guard turn(worker_lock_);
    {
      // lock_ is released before Join, because a worker waiting for it could never end.
      // worker_lock_ stays held, so no Init can start another run meanwhile.
      const std::lock_guard lock(lock_);
      stop_ = true;
      // This option ends with the run, while the other options and settings_ last into the next.
      skip_verification_ = false;
      initialised_ = false;
      // Cleared here and not in Init, so tasks added before Init are kept.
      tasks_.clear();
    }
    wakeup_.Notify();
    worker_.Join();
    return kOk;
  });
}

uint32_t qtnCTarnelImpl::AddTask(qtnTaskOption* /*option*/, qtnPathInfo* folder, qtnPathInfo* name,
                                 qtnPathInfo* output_folder) {
  return Guarded([&] { return QueueTask(folder, name, output_folder); });
}

uint32_t qtnCTarnelImpl::AddTask(qtnPathInfo* folder) {
  return AddTask(nullptr, folder, nullptr, folder);
}

result_t qtnCTarnelImpl::QueueTask(const qtnPathInfo* folder, const qtnPathInfo* name,
                                   const qtnPathInfo* output_folder) {
  const std::lock_guard lock(lock_);
  // Changed as a copy, so a refused task leaves settings_ as it was.
  folder_settings_t settings = settings_;
  QTN_RETURN_IF_FAILED(ReadTask(settings, folder, name, output_folder));
  // A folder already queued keeps its first settings, though the new ones still become the base
  // for the next task. This copies `settings`, so it must come before the move.
  tasks_.try_emplace(settings.recording_folder, settings);
  settings_ = std::move(settings);
  wakeup_.Notify();
  return kOk;
}

uint32_t qtnCTarnelImpl::RemoveTask(qtnPathInfo* folder) {
  return Guarded([&] {
    const std::lock_guard lock(lock_);
    tasks_.erase(std::string(TextOf(folder)));
    return kOk;
  });
}

uint32_t qtnCTarnelImpl::Poll() {
  return Guarded([this] {
    qtnIMsgCallBack* host = HostIfDue();
    if (host == nullptr) return kOk;
    msg_block_t* block = KeepReport();
    if (block == nullptr) return kOk;
    wakeup_.Notify();
    // lock_ is not held here, or a host calling AddTask from OnMsg would wait for itself. Files
    // are told before the status, whose result alone is returned.
    for (msg_block_t& made : sent_made_blocks_) host->OnMsg(QTN_MSG_OUTPUT_FILE, &made);
    return host->OnMsg(QTN_MSG_STATUS, block);
  });
}

msg_block_t* qtnCTarnelImpl::KeepReport() {
  std::optional<status_board_t::report_t> report = board_.TakeReport();
  if (!report) return nullptr;
  const std::lock_guard lock(lock_);
  sent_status_ = report->status;
  // Points to a member and not into `report`, which ends with this method before the host reads
  // the block.
  sent_block_ = {QTN_MSG_KIND_CONVERT_STATUS, &sent_status_, sizeof(sent_status_)};
  sent_made_.clear();
  // A host that did not ask for them may take any message but the report text for a status.
  if (report_files_) {
    for (const std::string& path : report->made) sent_made_.push_back(MakeNameRecord(path));
  }
  sent_made_blocks_.clear();
  // Pointers are taken once sent_made_ is complete, so no push_back can move a record that a block
  // points to.
  for (name_record_t& made : sent_made_) {
    sent_made_blocks_.push_back({QTN_MSG_KIND_OUTPUT_NAME, &made, sizeof(made)});
  }
  return &sent_block_;
}

qtnIMsgCallBack* qtnCTarnelImpl::HostIfDue() {
  const std::lock_guard lock(lock_);
  return poll_timer_.Elapsed(initialised_ ? kPollInterval : kIdlePollInterval) ? host_ : nullptr;
}

uint32_t qtnCTarnelImpl::Set(int32_t id, void* value) {
  if (value == nullptr) return Result(0x5F9, Kind::kNullPointer);
  return Guarded([&] { return SetOption(id, value); });
}

result_t qtnCTarnelImpl::SetOption(int32_t id, void* value) {
  const std::lock_guard lock(lock_);
  switch (id) {
    case QTN_CONVERT_SET_RESERVED:
      return kOk;
    case QTN_CONVERT_SET_CALLBACK:
      host_ = static_cast<qtnIMsgCallBack*>(value);
      return kOk;
    case QTN_CONVERT_SET_KEEP_RAW_FILES:
      keep_raw_files_ = *static_cast<int32_t*>(value) != 0;
      return kOk;
    case QTN_CONVERT_SET_SKIP_VERIFICATION:
      skip_verification_ = *static_cast<int32_t*>(value) != 0;
      return kOk;
    case QTN_CONVERT_SET_NAME_SUFFIX:
      if (const auto* suffix = static_cast<qtnPathInfo*>(value); IsGiven(suffix)) {
        settings_.SetNameSuffix(TextOf(suffix));
      }
      return kOk;
    case QTN_CONVERT_SET_MERGE_IDENTITIES:
      identity_option_ = *static_cast<int32_t*>(value);
      return kOk;
    case QTN_CONVERT_SET_REPORT_FILES:
      report_files_ = *static_cast<int32_t*>(value) != 0;
      return kOk;
    default:
      return Result(Kind::kNotAvailable);
  }
}

uint32_t qtnCTarnelImpl::Get(int32_t id, qtnPathInfo* info, name_record_t** answer) {
  if (id != QTN_CONVERT_GET_FOLDER_STATE || info == nullptr) return kOk;
  return Guarded([&] {
    std::optional<std::string> video_path;
    QTN_RETURN_IF_FAILED(CheckConvertedFolder(*info, video_path));
    // A folder without a video also gives kOk and leaves `*answer` unwritten, so the caller should
    // clear it first.
    if (!video_path || answer == nullptr) return kOk;

    const std::lock_guard lock(lock_);
    // The record belongs to this object, and the next Get that finds a video overwrites it.
    answer_ = MakeNameRecord(*video_path);
    *answer = &answer_;
    return kOk;
  });
}

}  // namespace qTarnel
