/*
 * Keeps its own copy of the host's channel table and sends it to a node on demand. Assign checks
 * the whole table before it changes anything, then copies entry by entry. SendTo builds a
 * temporary table that points into the kept tiles, and StampAndSendTo first gives the table, its
 * entries and their tiles one common time.
 */
#include "control/recorder/layout_table.h"

#include <algorithm>

#include "recording/writer/events.h"

namespace qTarnel {
namespace {

std::vector<qtnChannelInfo> CopyTiles(const qtnChannelEntry& entry, channel_key_t own_channel) {
  std::vector<qtnChannelInfo> tiles;
  // Each tile is taken by value, so the flag and the cleared value leave the host's table
  // untouched.
  for (qtnChannelInfo tile : TilesOf(entry)) {
    const bool is_own =
        tile.channel != QTN_NO_CHANNEL && channel_key_t{tile.meeting, tile.channel} == own_channel;
    if (is_own) tile.flags |= QTN_TILE_OWN_CHANNEL;
    tile.value = 0;
    tiles.push_back(tile);
  }
  return tiles;
}

bool LacksTiles(const qtnChannelEntry& entry) { return entry.count > 0 && entry.tiles == nullptr; }

}  // namespace

result_t layout_table_t::Assign(const qtnChannelTable& table, channel_key_t own_channel) {
  if (table.count > 0 && table.entries == nullptr) return Result(0x440, Kind::kNullPointer);
  const std::span entries(table.entries, table.count);
  if (std::ranges::any_of(entries, LacksTiles)) return Result(0x441, Kind::kNullPointer);

  // A change of size drops the kept layouts, so an entry skipped below keeps its old content only
  // if the size is the same. Going from 3 entries to 4, a skipped place is left empty.
  if (layouts_.size() != entries.size()) layouts_.assign(entries.size(), {});
  time_ = table.time;
  for (size_t i = 0; i < entries.size(); ++i) {
    const qtnChannelEntry& entry = entries[i];
    if (entry.count < 0) continue;
    layouts_[i] = {entry.code, entry.word, entry.time, CopyTiles(entry, own_channel)};
  }
  return kOk;
}

result_t layout_table_t::SendTo(qtnINode& node) {
  std::vector<qtnChannelEntry> entries;
  for (layout_t& layout : layouts_) {
    entries.push_back({.code = layout.code,
                       .word = layout.word,
                       .count = static_cast<int32_t>(layout.tiles.size()),
                       .reserved = 0,
                       .time = layout.time,
                       .tiles = layout.tiles.data()});
  }
  qtnChannelTable table = {.reserved = 0,
                           .count = static_cast<int32_t>(entries.size()),
                           .time = time_,
                           .entries = entries.data()};
  // The table and its entries are locals, so these pointers are good only during this call.
  return node.SetParam(QTN_PARAM_CHANNEL_TABLE, &table);
}

result_t layout_table_t::StampAndSendTo(qtnINode& node, int64_t time) {
  if (time_ < 1) return kOk;
  // The time does not go back: with 5000 kept, a given 4000 sends 5000 and a given 6000 sends
  // 6000.
  time_ = std::max(time_, time);
  for (layout_t& layout : layouts_) {
    layout.time = time_;
    for (qtnChannelInfo& tile : layout.tiles) tile.time = time_;
  }
  return SendTo(node);
}

}  // namespace qTarnel
