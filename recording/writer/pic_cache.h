// Each participant's avatar, so that the host need not push the bitmap with every avatar sample.
// The host's threads set them and the writer's attaches them.
#pragma once

#include <map>
#include <mutex>

#include "pipeline/sample.h"

namespace qTarnel {

class pic_cache_t : no_copy {
 public:
  result_t Set(const qtnSampleInfo& picture);
  bool Has(channel_key_t key) const;
  // Gives an avatar sample without a payload a copy of its participant's picture, if there is one.
  result_t Attach(sample_if& sample) const;

 private:
  struct entry_t {
    buffer_t bitmap;
    uint32_t flags = 0;  // qtnVideoFlag
  };

  mutable std::mutex lock_;  // guards entries_
  std::map<channel_key_t, entry_t> entries_;
};

}  // namespace qTarnel
