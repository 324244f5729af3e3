// Background pictures and video masks over time.
//
// The recorder's store is filled by the host's threads and drained by the writer's. The index
// keeps a recording's video masks in one. Every operation may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "recording/store/resource_units.h"
#include "recording/store/timed_list.h"

namespace qTarnel {

inline constexpr channel_key_t kBackgroundKey = {0, kBackgroundChannel};
inline constexpr channel_key_t kVideoMaskKey = {0, kVideoMaskChannel};

class resource_mgr_t : no_copy {
 public:
  using unit_ptr_t = std::unique_ptr<resource_base_unit_t>;

  struct taken_unit_t {
    channel_key_t key;
    unit_ptr_t unit;
  };

  // Replaces a unit of the same key and time.
  void Set(channel_key_t key, int64_t time, unit_ptr_t unit);
  // The unit in force at a time, or null. It lives until it is replaced, taken or cleared.
  const resource_base_unit_t* GetAt(channel_key_t key, int64_t time) const;
  // Whether a unit was ever set under this key.
  bool Has(channel_key_t key) const;
  // The oldest unit of the first key that has any.
  std::optional<taken_unit_t> TakeNext();
  void Clear();

 private:
  mutable std::mutex lock_;  // guards units_
  std::map<channel_key_t, timed_list_t<unit_ptr_t>> units_;
};

}  // namespace qTarnel
