/*
 * Holds the newest statistics and the pending status from the node, and hands them out when the
 * host polls. Messages come in through OnMsg; ReportIsDue paces the reports and counts them, and
 * TakeHealth draws a snapshot. A failure is cleared by whichever call takes it, a report or
 * TakeUnsentFailure.
 */
#include "control/recorder/health_monitor.h"

#include <utility>

#include "foundation/file_tool.h"

namespace qTarnel {
namespace {

constexpr std::chrono::seconds kReportInterval{30};
constexpr uint32_t kReportsPerDiskCheck = 3;
constexpr uint64_t kLowDiskSpaceMib = 400;

}  // namespace

uint32_t health_monitor_t::OnMsg(uint32_t msg, void* block) {
  if (block == nullptr) return kOk;
  const std::lock_guard lock(lock_);
  if (msg == QTN_MSG_RECORD_STATS) stats_ = *static_cast<const record_stats_t*>(block);
  if (msg == QTN_MSG_STATUS &&
      static_cast<const msg_block_t*>(block)->kind == QTN_MSG_KIND_RECORD_STATUS) {
    // A failure stays until the host has been told, however well the writing goes afterwards.
    const auto* status = PayloadOf<record_status_t>(block);
    // A code that ResultForHost turns into kOk does not count as a failure, so a later status may
    // replace it.
    if (status != nullptr && ResultForHost(status_) == kOk) status_ = status->code;
  }
  return kOk;
}

void health_monitor_t::ClearTimer() {
  const std::lock_guard lock(lock_);
  timer_.Clear();
}

bool health_monitor_t::ReportIsDue() {
  const std::lock_guard lock(lock_);
  if (!timer_.Elapsed(kReportInterval)) return false;
  ++ticks_;
  return true;
}

bool health_monitor_t::TakeDiskCheckTurn() {
  const std::lock_guard lock(lock_);
  // The count may pass 3, because it also rises for a due report that is not sent for want of a
  // host. With 5 waiting, the next report checks the disk at once.
  if (ticks_ < kReportsPerDiskCheck) return false;
  ticks_ = 0;
  return true;
}

health_t health_monitor_t::TakeHealth(const std::string& folder) {
  // Done before the lock below is taken: TakeDiskCheckTurn locks the same non-recursive mutex, and
  // the node's messages need not wait for the disk query.
  const bool disk_is_low =
      TakeDiskCheckTurn() && file_tool_t::free_space_mb(folder) < kLowDiskSpaceMib;
  const std::lock_guard lock(lock_);
  // The warning takes the status's place, so a failure waits for the next report.
  return {.stats = stats_,
          .stall = stalls_.CheckStall(stats_, timer_clock_t::Now()),
          .status = disk_is_low ? Result(Kind::kLowDiskSpace) : std::exchange(status_, kOk)};
}

result_t health_monitor_t::TakeUnsentFailure() {
  const std::lock_guard lock(lock_);
  return ResultForHost(std::exchange(status_, kOk));
}

}  // namespace qTarnel
