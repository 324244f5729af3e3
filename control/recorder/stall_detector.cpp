/*
 * Compares the node's counters with a snapshot at least kStallTime old; a counter that has not
 * moved means a stall. Writing and sharing keep separate snapshots, and the first call only takes
 * them.
 */
#include "control/recorder/stall_detector.h"

#include <utility>

namespace qTarnel {
namespace {

constexpr std::chrono::milliseconds kStallTime{30001};
constexpr int64_t kLargestAudioBacklog = 3000;

}  // namespace

Kind stall_detector_t::CheckStall(const record_stats_t& stats, timer_clock_t::time_point now) {
  // Both checks run every time, so both snapshots stay current; a share stall outranks a writing
  // one.
  const Kind writing = CheckWriting(stats, now);
  return ShareHasStalled(stats.share, now) ? Kind::kShareStalled : writing;
}

Kind stall_detector_t::CheckWriting(const record_stats_t& stats, timer_clock_t::time_point now) {
  if (written_ && now - written_->time < kStallTime) return Kind::kOk;
  const auto before =
      std::exchange(written_, snapshot_t<record_stats_t::written_t>{stats.out, now});
  if (!before) return Kind::kOk;

  if (int64_t{stats.in.audio} - stats.out.audio > kLargestAudioBacklog) return Kind::kAudioBacklog;
  const bool expects_video = stats.layouts.entry_count > 0;
  if (expects_video && stats.out.video == before->counts.video) return Kind::kVideoStalled;
  // Audio of which nothing was ever written does not count as stalled.
  if (stats.out.audio != 0 && stats.out.audio == before->counts.audio) return Kind::kAudioStalled;
  return Kind::kOk;
}

bool stall_detector_t::ShareHasStalled(const record_stats_t::share_t& share,
                                       timer_clock_t::time_point now) {
  const bool is_shared = (share.type & QTN_MEDIA_SHARE) != 0 && share.added > 0;
  // A new key starts a fresh snapshot at once, so one share's count is not compared with
  // another's.
  const bool is_new = is_shared && (!share_ || share_->counts.key != share.key);
  if (!is_new && (!share_ || now - share_->time < kStallTime)) return false;

  const bool stalled = is_shared && !is_new && share_->counts.count == share.count;
  share_ = {share, now};
  return stalled;
}

}  // namespace qTarnel
