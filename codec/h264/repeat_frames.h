// Frames that show the last picture again, written without the encoder.
//
// OpenH264 spends milliseconds on a large picture even when nothing in it has changed. A frame
// whose macroblocks are all skipped is a few dozen bytes that depend only on the size. It replaces
// the encoder's one reference picture by an equal one, so the encoder's later frames stay right
// once their numbers count the repeats too. The same knowledge of the slice header lets key frames
// take the numbers of key_frame_ids.h.
#pragma once

#include "codec/h264/syntax.h"

namespace qpk {

class repeat_frames_t {
 public:
  // For a Main-profile CABAC stream of one reference frame and one slice a frame.
  explicit repeat_frames_t(bytes_t sequence_parameters);

  // Both give a NAL unit. `number` counts the frames since the key frame.
  std::vector<uint8_t> Repeat(uint32_t number) const;
  std::vector<uint8_t> Renumber(bytes_t slice, uint32_t number) const;
  // A key frame's slice with another idr_pic_id. The header may change its length, so the slice
  // data after it, which is aligned to a byte, moves.
  std::vector<uint8_t> RenumberKeyFrame(bytes_t slice, uint16_t id) const;

 private:
  void WriteNumbers(bit_writer_t& writer, uint32_t number) const;

  int frame_number_bits_ = 0;
  int picture_order_bits_ = 0;  // 0 when the order follows from the frame number
  std::vector<uint8_t> skipped_macroblocks_;
};

}  // namespace qpk
