/*
 * Files units in one timed list for each key and drains them from the front of those lists, with
 * one mutex held for the whole of each operation.
 */
#include "recording/store/resource_mgr.h"

namespace qTarnel {

void resource_mgr_t::Set(channel_key_t key, int64_t time, unit_ptr_t unit) {
  const std::lock_guard lock(lock_);
  // A unit of the same time is a new edition of it.
  units_[key].Put(time, std::move(unit), [](const unit_ptr_t&, const unit_ptr_t&) { return true; });
}

const resource_base_unit_t* resource_mgr_t::GetAt(channel_key_t key, int64_t time) const {
  const std::lock_guard lock(lock_);
  const auto found = units_.find(key);
  if (time < 1 || found == units_.end()) return nullptr;
  const unit_ptr_t* unit = found->second.At(time);
  return unit != nullptr ? unit->get() : nullptr;
}

bool resource_mgr_t::Has(channel_key_t key) const {
  const std::lock_guard lock(lock_);
  return units_.contains(key);
}

std::optional<resource_mgr_t::taken_unit_t> resource_mgr_t::TakeNext() {
  const std::lock_guard lock(lock_);
  for (auto& [key, list] : units_) {
    // Keys are tried in map order, so a later key waits until the lists before it are empty. An
    // emptied list stays in the map, which keeps Has true for its key.
    if (!list.IsEmpty()) return taken_unit_t{key, list.TakeFirst()};
  }
  return std::nullopt;
}

void resource_mgr_t::Clear() {
  const std::lock_guard lock(lock_);
  units_.clear();
}

}  // namespace qTarnel
