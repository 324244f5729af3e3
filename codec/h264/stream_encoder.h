// One H.264 stream of one size, made by OpenH264: Main profile, a fixed quantiser, one reference
// frame. Everything that the module encodes goes through this class, which is why the parameter
// sets of one type and size are always the same.
#pragma once

#include <memory>

#include "codec/h264/coded_frame.h"
#include "codec/h264/repeat_frames.h"
#include "codec/pixels/image.h"

class ISVCEncoder;

namespace qpk {

class stream_encoder_t {
 public:
  // An odd last column or row is dropped.
  status_t Open(qpkEncoderType type, qpkSize size);
  bool IsOpen() const { return library_ != nullptr; }

  void RequestKeyFrame() { key_frame_wanted_ = true; }
  // Encodes the picture's top left corner, as a repeat when it equals the last picture.
  status_t Encode(const image_t& picture, coded_frame_t& frame);
  // Whether `Repeat` may be called: the last picture has come out as a frame.
  bool CanRepeat() const { return in_step_; }
  status_t Repeat(coded_frame_t& frame);

 private:
  struct closer_t {
    void operator()(ISVCEncoder* encoder) const;
  };

  status_t StartLibrary(int qp);
  bool KeyFrameIsDue() const;
  status_t EncodeKeptPicture(coded_frame_t& frame);
  status_t RunLibrary(coded_frame_t& frame);
  void AddUnit(bytes_t nal, coded_frame_t& frame);

  qpkEncoderType type_ = QPK_ENCODER_VIDEO;
  qpkSize size_ = {};
  std::unique_ptr<ISVCEncoder, closer_t> library_;
  int qp_ = 0;              // the library's
  image_buffer_t picture_;  // the last one given
  std::optional<repeat_frames_t> repeats_;
  uint32_t frame_number_ = 0;  // of the last frame, counted from its key frame
  uint16_t key_frame_id_ = 0;  // of that key frame
  bool key_frame_wanted_ = false;
  bool in_step_ = false;
};

}  // namespace qpk
