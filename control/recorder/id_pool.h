// The channel ids that the recorder lends to the host. Its owner locks it.
#pragma once

#include <bitset>
#include <map>
#include <vector>

#include "foundation/result.h"
#include "tarnel/recorder.h"

namespace qTarnel {

class id_pool_t {
 public:
  // Takes back the owner's earlier ids, and grants all that are asked for or none.
  result_t AllocIds(const qtnIdRequest& request);
  void ReleaseIds(int32_t owner);

 private:
  static constexpr int32_t kFirstId = -257;  // slot 0's; they count down from here
  static constexpr int32_t kSlotCount = 768;

  // The search goes round, so that an id that was just released is the last to be used again.
  int32_t cursor_ = 0;
  std::bitset<kSlotCount> used_;
  std::map<int32_t, std::vector<int32_t>> slots_of_owner_;
};

}  // namespace qTarnel
