// One coded frame, and the record through which a caller sees it.
#pragma once

#include "codec/h264/syntax.h"
#include "qpk/encoder.h"

namespace qpk {

class coded_frame_t {
 public:
  void Start(qpkSize size);
  void Add(bytes_t nal);
  // Valid until the next `Start`.
  const qpkEncodedFrame* Record(uint32_t frame_word);

 private:
  std::vector<uint8_t> annex_b_;
  std::vector<qpkNalUnit> units_;
  qpkFrameInfo info_ = {};
  qpkEncodedFrame record_ = {};
};

}  // namespace qpk
