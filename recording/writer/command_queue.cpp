/*
 * Passes events through one locked, bounded queue, turning each layout of a table into an event
 * and noting it in the statistics on the way in.
 */
#include "recording/writer/command_queue.h"

#include <algorithm>
#include <utility>

namespace qTarnel {
namespace {

void NoteLayout(record_stats_t::layouts_t& stats, const qtnChannelEntry& layout) {
  const std::span<const qtnChannelInfo> tiles = TilesOf(layout);
  stats.entry_word = layout.word;
  stats.entry_code = layout.code;
  stats.entry_count = std::ssize(tiles);
  stats.entry_time = layout.time;
  std::copy_n(tiles.begin(), std::min(tiles.size(), stats.tiles.size()), stats.tiles.begin());
}

}  // namespace

result_t command_queue_t::Push(event_t event) {
  const std::lock_guard lock(lock_);
  return queue_.Push(std::move(event));
}

result_t command_queue_t::PushTable(const qtnChannelTable& table) {
  if (table.count > 0 && table.entries == nullptr) return Result(0x2B2, Kind::kNullPointer);
  // Held over the whole table, so that events pushed by other threads can't come between its
  // layouts.
  const std::lock_guard lock(lock_);
  ++layouts_.tables_in;
  layouts_.table_count = table.count;
  result_t result = kOk;
  for (const qtnChannelEntry& layout : std::span(table.entries, std::max(table.count, 0))) {
    // A full queue doesn't end the loop: the layouts that follow are still tried and noted, and
    // the failure is kept for the caller.
    result = FirstFailure(result, queue_.Push(EventOf(layout)));
    NoteLayout(layouts_, layout);
  }
  return result;
}

std::vector<event_t> command_queue_t::Take(Portion portion) {
  constexpr size_t kCommandsPerPass = 4;
  const std::lock_guard lock(lock_);
  std::vector<event_t> events;
  // Ten queued events leave in passes of 4, 4 and 2.
  while (!queue_.IsEmpty() && (portion == Portion::kAll || events.size() < kCommandsPerPass)) {
    events.push_back(queue_.Pop());
  }
  return events;
}

void command_queue_t::FillStats(record_stats_t& stats) const {
  const std::lock_guard lock(lock_);
  stats.layouts = layouts_;
}

}  // namespace qTarnel
