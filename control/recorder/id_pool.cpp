/*
 * Lends ids as slots of a fixed ring: slot n stands for id -257 - n, so ids run from -257 down to
 * -1024. The map remembers which slots a release must free.
 */
#include "control/recorder/id_pool.h"

namespace qTarnel {

result_t id_pool_t::AllocIds(const qtnIdRequest& request) {
  // This comes before the checks, so a request that is then refused still ends the owner's earlier
  // grant.
  ReleaseIds(request.owner);
  if (request.count < 1 || request.ids == nullptr) return Result(0x271, Kind::kBadArgument);
  if (request.count > static_cast<int64_t>(kSlotCount - used_.count())) {
    return Result(0x280, Kind::kNoFreeId);
  }
  std::vector<int32_t>& slots = slots_of_owner_[request.owner];
  // Enough free slots were counted above, so the search ends even when it wraps.
  for (; std::ssize(slots) < request.count; cursor_ = (cursor_ + 1) % kSlotCount) {
    if (used_[cursor_]) continue;
    request.ids[slots.size()] = kFirstId - cursor_;
    slots.push_back(cursor_);
    used_.set(cursor_);
  }
  return kOk;
}

void id_pool_t::ReleaseIds(int32_t owner) {
  const auto granted = slots_of_owner_.extract(owner);
  if (granted.empty()) return;
  for (const int32_t slot : granted.mapped()) used_.reset(slot);
}

}  // namespace qTarnel
