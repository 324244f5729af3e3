// A host's sample that owns its bytes, as the host may reuse its buffers once the call returns.
#pragma once

#include "pipeline/buffer.h"
#include "tarnel/samples.h"

namespace qTarnel {

class sample_copy_t {
 public:
  sample_copy_t() = default;
  explicit sample_copy_t(const qtnSampleInfo& sample)
      : record_(sample),
        data_(BytesAt(sample.data, sample.length)),
        side_(BytesAt(sample.side_info, sample.side_length)) {}

  bool IsEmpty() const { return data_.IsEmpty(); }
  // The sample as the host gave it, pointing into this copy.
  qtnSampleInfo Record() {
    qtnSampleInfo record = record_;
    record.data = data_.Bytes().data();
    record.side_info = side_.Bytes().data();
    return record;
  }

 private:
  qtnSampleInfo record_ = {};
  buffer_t data_;
  buffer_t side_;
};

}  // namespace qTarnel
