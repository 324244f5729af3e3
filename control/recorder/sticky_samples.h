// Still pictures that the recorder pushes again at every Resume, since the converter forgets them
// at a pause. Its owner locks it.
#pragma once

#include <vector>

#include "control/recorder/sample_copy.h"
#include "foundation/result.h"
#include "tarnel/samples.h"

namespace qTarnel {

class sticky_samples_t {
 public:
  struct assigned_t {
    bool copied_any = false;
    result_t last_result = kOk;
  };

  // The table has at least one sample. One without data fails, and leaves its place as it was.
  assigned_t Assign(const qtnSampleTable& table);
  // The samples as of `time` or the table's own, whichever is later. They point into this object.
  std::vector<qtnSampleInfo> StampedAt(int64_t time);

 private:
  static result_t Copy(const qtnSampleInfo& sample, sample_copy_t& copy);

  int64_t time_ = 0;
  std::vector<sample_copy_t> copies_;
};

}  // namespace qTarnel
