// The converter behind qtnITarnel: the host's options, the queue of folders, and the worker thread
// that converts them. The host owns it and may call it from any thread.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/converter/status_board.h"
#include "foundation/clock.h"
#include "foundation/file_lock.h"
#include "foundation/thread.h"
#include "pipeline/node_graph.h"
#include "recording/format/removal_note.h"
#include "tarnel/converter.h"

namespace qTarnel {

class qtnCTarnelImpl : public qtnITarnel, public qtnIMsgCallBack, runable_if, no_copy {
 public:
  explicit qtnCTarnelImpl(node_factory_t factory) : factory_(factory) {}
  ~qtnCTarnelImpl() override { qtnCTarnelImpl::Uninit(); }

  uint32_t Init() override;
  uint32_t Uninit() override;
  uint32_t AddTask(qtnTaskOption* option, qtnPathInfo* folder, qtnPathInfo* name,
                   qtnPathInfo* output_folder) override;
  uint32_t AddTask(qtnPathInfo* folder) override;
  uint32_t RemoveTask(qtnPathInfo* folder) override;
  uint32_t Poll() override;
  uint32_t Set(int32_t id, void* value) override;
  uint32_t Reserved() override { return kOk; }
  uint32_t Get(int32_t id, qtnPathInfo* info, name_record_t** answer) override;

  // From the running source, on its thread.
  uint32_t OnMsg(uint32_t msg, void* block) override;

 private:
  // A folder whose turn has come, with the options of that moment.
  struct task_t {
    folder_settings_t settings;
    uint32_t id = 0;
    bool skip_verification = false;
    int32_t identity_option = 0;
    int64_t raw_size = 0;  // of the media file when it was checked
  };

  enum class PassState { kRunning, kReadToEnd, kBrokenOff };

  // The host's side, in converter.cpp.
  result_t QueueTask(const qtnPathInfo* folder, const qtnPathInfo* name,
                     const qtnPathInfo* output_folder);
  result_t SetOption(int32_t id, void* value);
  // Null when the host is not to be called yet.
  qtnIMsgCallBack* HostIfDue();
  // The block to send, which the host may read until the next report; null when there is none.
  msg_block_t* KeepReport();

  // The worker's side, in worker.cpp.
  void Run() override;
  std::optional<task_t> WaitForTask();
  // Null when the converter was stopped first.
  std::unique_ptr<file_lock_t> WaitForTurn(const folder_settings_t& settings);
  void ConvertTask(task_t& task);
  NoteStanding TakeUpEarlierRemoval(const task_t& task) const;
  result_t FinishEarlierRemoval(const task_t& task);
  bool RemovalIsAllowed(const folder_settings_t& settings) const;
  result_t RunJournaled(task_t& task, bool with_separate_audio);
  result_t RunPasses(task_t& task, bool with_separate_audio);
  result_t RunMainPass(task_t& task);
  result_t RunSeparateAudioPass(const task_t& task);
  void WaitForPass();
  bool LastPassIsComplete() const { return pass_state_ == PassState::kReadToEnd && !stop_; }
  void CleanUp(const task_t& task);

  const node_factory_t factory_;
  status_board_t board_;
  wakeup_t wakeup_;  // of the worker, for whatever it waits for
  std::atomic<PassState> pass_state_ = PassState::kRunning;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> keep_raw_files_ = false;
  // Of the folder being converted. The worker sets and ends it while no pass runs; the passes'
  // threads note their outputs in it.
  std::unique_ptr<conversion_journal_t> journal_;

  std::mutex lock_;             // guards the members below, and is never held for long
  folder_settings_t settings_;  // of the last AddTask, and the name suffix
  std::map<std::string, folder_settings_t> tasks_;  // by recording folder
  bool skip_verification_ = false;
  int32_t identity_option_ = 0;
  bool report_files_ = false;  // sends each named file's path before a report
  qtnIMsgCallBack* host_ = nullptr;
  interval_timer_t poll_timer_;
  bool initialised_ = false;
  name_record_t answer_ = {};
  // The last report; the host reads it without the lock, until the next one.
  convert_status_t sent_status_ = {};
  msg_block_t sent_block_ = {};
  std::vector<name_record_t> sent_made_;  // the files that came before it
  std::vector<msg_block_t> sent_made_blocks_;

  std::mutex worker_lock_;  // makes Init and Uninit take turns; taken before `lock_`
  runable_t worker_{*this};
};

}  // namespace qTarnel
