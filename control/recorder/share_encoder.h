// Turns the raw pictures of a shared screen into the H.264 samples that are recorded in their
// place. It loads the codec module for the first of them. Its owner locks it.
#pragma once

#include <atomic>

#include "pipeline/channel_key.h"
#include "tarnel/samples.h"
#include "video/bridge/video_encoders.h"

namespace qTarnel {

class share_encoder_t : no_copy {
 public:
  // Needs no lock.
  void RequestKeyFrame() { key_frame_wanted_ = true; }

  // `encoded` gets a sample that points into this object, until the next call. A failure leaves it
  // alone.
  result_t EncodeAsFrame(const qtnSampleInfo& raw, qtnSampleInfo& encoded);

 private:
  result_t OpenEncoder();

  std::atomic<bool> key_frame_wanted_ = false;
  // Looked for once: the host's thread must not go to the disk for every picture of a recorder
  // that has no codec module.
  bool lib_sought_ = false;
  qpk_lib_t lib_;
  std::optional<qtnCAsEncMc> encoder_;
  channel_key_t last_channel_;
  video_side_info_t encoded_side_{};
};

}  // namespace qTarnel
