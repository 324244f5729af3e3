// Events on their way from the host's threads to the writer's.
#pragma once

#include <mutex>
#include <vector>

#include "recording/writer/bounded_queue.h"
#include "recording/writer/events.h"

namespace qTarnel {

class command_queue_t : no_copy {
 public:
  result_t Push(event_t event);
  // Queues each layout of the table, and fails when one of them found no room.
  result_t PushTable(const qtnChannelTable& table);
  std::vector<event_t> Take(Portion portion);

  void FillStats(record_stats_t& stats) const;

 private:
  mutable std::mutex lock_;  // guards the members below
  bounded_queue_t<event_t> queue_;
  record_stats_t::layouts_t layouts_;
};

}  // namespace qTarnel
