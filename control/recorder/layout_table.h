// The recorder's copy of the host's last channel table, which it repeats at every Resume. Its owner
// locks it.
#pragma once

#include <vector>

#include "pipeline/node.h"
#include "tarnel/layouts.h"

namespace qTarnel {

class layout_table_t {
 public:
  // Marks the tiles of `own_channel`. An entry with a negative count leaves its place as it was.
  // The table's own count is not negative.
  result_t Assign(const qtnChannelTable& table, channel_key_t own_channel);
  result_t SendTo(qtnINode& node);
  // Sends the table, if there is one, as of `time` or its own time, whichever is later.
  result_t StampAndSendTo(qtnINode& node, int64_t time);

 private:
  struct layout_t {
    uint32_t code = 0;
    uint32_t word = 0;
    int64_t time = 0;
    std::vector<qtnChannelInfo> tiles;
  };

  int64_t time_ = 0;
  std::vector<layout_t> layouts_;
};

}  // namespace qTarnel
