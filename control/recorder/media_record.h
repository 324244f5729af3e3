// The recorder: keeps the host's settings, and drives a graph of one live-recording node.
//
// Any of the host's threads may call it. Start, Stop, Pause and Resume may wait for the disk, and
// hold `run_lock_` meanwhile. No other call takes that lock, and none holds `settings_lock_` or the
// sample path's over a wait for the disk. The three are taken in this order.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "control/recorder/health_monitor.h"
#include "control/recorder/id_pool.h"
#include "control/recorder/layout_table.h"
#include "control/recorder/param_cache.h"
#include "control/recorder/sample_path.h"
#include "control/recorder/sticky_samples.h"
#include "control/recorder/waiting_events.h"
#include "pipeline/node_graph.h"
#include "recording/store/caption_store.h"
#include "recording/store/channel_info_mgr.h"
#include "recording/store/resource_mgr.h"

namespace qTarnel {

class qtnCMediaRecordImpl final : public qtnIMediaRecord, no_copy {
 public:
  ~qtnCMediaRecordImpl() override;

  uint32_t Start(qtnStartInfo* info) override;
  uint32_t Stop(qtnStartInfo* info) override;
  uint32_t Pause(qtnStartInfo* info) override;
  uint32_t Resume(qtnStartInfo* info) override;
  uint32_t AddChannel(qtnChannelInfo* channel) override;
  uint32_t CloseChannel(qtnChannelInfo* channel) override;
  uint32_t Poll() override;
  uint32_t PushSample(qtnSampleInfo* sample) override;
  uint32_t Set(int32_t id, void* value) override;
  uint32_t Get(int32_t id, void* value) override;
  uint32_t Reserved() override { return kOk; }

 private:
  // Under `run_lock_`; in media_record.cpp.
  result_t StartRun(const qtnStartInfo& info);
  result_t TakeStartSettings(uint32_t flags);
  result_t BuildGraph();
  result_t OpenFiles(const qtnStartInfo& info);
  result_t MarkStartAndRun(const qtnStartInfo& info);
  result_t StopRun();
  result_t PauseRun(int64_t time);
  result_t ResumeRun(qtnStartInfo& info);
  result_t RepeatForNewPart(int64_t time);
  void LeaveRunning(NodeState state);

  // A still picture stamped behind the sound waits for it, as events do.
  result_t PushInTurn(qtnSampleInfo& sample);

  result_t ReportToHost();
  // Keeps the report in `sent_`, where the host may read it until the next one.
  void KeepReport(const health_t& health, const recorder_facts_t& facts);

  // Under `settings_lock_`; in media_record_settings.cpp.
  result_t SetValue(int32_t id, void* value);
  result_t GetValue(int32_t id, void* value);
  result_t SendToNode(uint32_t param_id, void* value);
  template <typename Record>
  result_t InvokeOrCacheParamCmd(uint32_t param_id, Record record);
  // Sets an event at once, or, stamped on a clock that may just have been set back, once the next
  // mixed sound has told: so that the mark of the step comes before it in the files.
  bool WaitsForTheSound(int64_t time) const;
  template <typename Event>
  result_t SetInTurn(int64_t time, Event event);
  result_t SetFolder(const qtnPathInfo& path);
  result_t SetLayout(qtnChannelEntry& layout);
  result_t SetChannelTable(const qtnChannelTable& table);
  result_t SetStickySamples(const qtnSampleTable& table);
  void RepushStickySamples(sticky_samples_t& samples, int64_t time);
  result_t SetBackground(int32_t id, qtnBackSplashPic& picture);
  result_t SetVideoMask(const qtnVideoMaskInfo& mask);
  result_t SetUserInfo(const qtnUserInfo& user);
  result_t EndUserInfo(const qtnUserInfo& user);
  result_t SetCaption(qtnCaptionInfo& caption);
  result_t AnswerIdRequest(const qtnIdRequest& request);

  // These lock themselves.
  channel_info_mgr_t channel_store_;
  caption_store_t caption_store_;
  resource_mgr_t resource_store_;
  health_monitor_t health_;
  sample_path_t sample_path_;
  std::atomic<int32_t> extra_slots_ = 0;

  // Written under the lock; the host reads it without, from the report until the next one.
  std::mutex report_lock_;
  sent_report_t sent_;

  std::mutex settings_lock_;  // guards the members below
  qtnIMsgCallBack* host_ = nullptr;
  folder_settings_t folder_settings_;
  recorder_facts_t facts_;
  param_cache_t param_cache_;
  layout_table_t layout_table_;
  sticky_samples_t sticky_samples_;
  id_pool_t id_pool_;
  waiting_events_t waiting_events_;

  // Changed under both locks, so either is enough to read them.
  NodeState state_ = QTN_STATE_CREATED;
  folder_settings_t run_folder_;  // the settings as they were when the files were opened
  qtnINode* node_ = nullptr;      // the graph's

  std::mutex run_lock_;  // guards the members below
  bool files_open_ = false;
  std::unique_ptr<node_graph_t> graph_;  // last: its node uses the members above to the end
};

}  // namespace qTarnel
