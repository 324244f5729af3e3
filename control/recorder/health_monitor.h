// Keeps what the live-recording node reports on its thread until the host polls on its own.
#pragma once

#include <mutex>
#include <string>

#include "control/recorder/health_report.h"
#include "control/recorder/stall_detector.h"

namespace qTarnel {

class health_monitor_t : public qtnIMsgCallBack, no_copy {
 public:
  uint32_t OnMsg(uint32_t msg, void* block) override;

  // Makes the next report due at once.
  void ClearTimer();
  // True once in 30 seconds.
  bool ReportIsDue();
  // For a report that goes to the host. Every third one looks at the room left in `folder`.
  health_t TakeHealth(const std::string& folder);
  // A write failure that no report has carried yet.
  result_t TakeUnsentFailure();

 private:
  bool TakeDiskCheckTurn();

  std::mutex lock_;  // guards the members below
  record_stats_t stats_;
  result_t status_ = kOk;
  interval_timer_t timer_;
  uint32_t ticks_ = 0;  // reports that fell due since the last look at the disk
  stall_detector_t stalls_;
};

}  // namespace qTarnel
