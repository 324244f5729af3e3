// Shows the codec module's flash detector the pictures of shared screens, and keeps the steadied
// picture that it makes of one that flashes. The video converter owns it and uses it on the
// composing thread.
#pragma once

#include "foundation/log.h"
#include "video/overlay/overlay_picture.h"

namespace qTarnel {

class qtnCFlashDetectMgr : no_copy {
 public:
  explicit qtnCFlashDetectMgr(const qpk_lib_t& lib) : lib_(lib) {}

  // All the steps below, `Init` included. Succeeds exactly when `Output` should be drawn in place
  // of the frame; Kind::kNotReady is the answer for a frame that doesn't flash.
  result_t DetectFlash(const picture_holder_t& frame, int64_t time);
  // Overwritten by the next flashing frame.
  const picture_pair_t& Output() const { return output_; }

  result_t Init();
  void Uninit();
  bool IsReady() const { return vpp_.IsOpen(); }
  result_t Query(const picture_holder_t& frame, int64_t time, bool& flashing);
  // Steadies the frame last queried into `Output`.
  result_t Submit(const picture_holder_t& frame);

 private:
  static constexpr int32_t kFailureLines = 3;

  result_t ReportFailure(uint16_t site, int64_t time);

  const qpk_lib_t& lib_;
  vpp_t vpp_;
  picture_buffer_t buffer_;
  picture_pair_t output_;
  log_budget_t failures_{kFailureLines};
  int64_t last_frame_time_ = 0;
};

}  // namespace qTarnel
