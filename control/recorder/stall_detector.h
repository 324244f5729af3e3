// Tells from the node's statistics that something has stopped arriving, or stopped being written.
#pragma once

#include <optional>

#include "foundation/clock.h"
#include "foundation/result.h"
#include "recording/writer/render_params.h"

namespace qTarnel {

class stall_detector_t {
 public:
  // Kind::kOk, or one of the four stalls.
  Kind CheckStall(const record_stats_t& stats, timer_clock_t::time_point now);

 private:
  template <typename T>
  struct snapshot_t {
    T counts;
    timer_clock_t::time_point time;
  };

  Kind CheckWriting(const record_stats_t& stats, timer_clock_t::time_point now);
  bool ShareHasStalled(const record_stats_t::share_t& share, timer_clock_t::time_point now);

  std::optional<snapshot_t<record_stats_t::written_t>> written_;
  std::optional<snapshot_t<record_stats_t::share_t>> share_;
};

}  // namespace qTarnel
