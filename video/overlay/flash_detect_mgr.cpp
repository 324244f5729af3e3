/*
 * Takes a frame through one VPP in two passes. Query gives the module the time and then the frame,
 * and reads back one word; only when that is not zero does Submit have the module write a picture
 * into output_. Opening is put off until DetectFlash finds the VPP closed.
 */
#include "video/overlay/flash_detect_mgr.h"

namespace qTarnel {

result_t qtnCFlashDetectMgr::DetectFlash(const picture_holder_t& frame, int64_t time) {
  if (!frame.HasPlanes()) return Result(0xF1E, Kind::kNullPointer);
  if (!IsReady()) QTN_RETURN_IF_FAILED(Init());
  bool flashing = false;
  QTN_RETURN_IF_FAILED(Query(frame, time, flashing));
  return flashing ? Submit(frame) : Result(0xF31, Kind::kNotReady);
}

result_t qtnCFlashDetectMgr::Init() {
  Uninit();
  return vpp_.Open(lib_, {.not_created = 0x75E, .not_initialised = 0x765});
}

void qtnCFlashDetectMgr::Uninit() {
  vpp_.Close();
  buffer_ = {};
  output_ = {};
  // Init passes through here too, so each opening may log three failures anew.
  failures_ = log_budget_t(kFailureLines);
  last_frame_time_ = 0;
}

result_t qtnCFlashDetectMgr::Query(const picture_holder_t& frame, int64_t time, bool& flashing) {
  if (!IsReady()) return Result(0x789, Kind::kVppFailed);
  if (!vpp_.Keep(vpp_->GetOption(QPK_VPP_FLASH, nullptr, &time))) return ReportFailure(0x795, time);

  uint32_t word = 0;
  qpkFlashAnswer answer = {&word};
  if (!vpp_.Keep(vpp_->Control(QPK_VPP_FLASH_QUERY, &frame.Descriptor(), &answer))) {
    return ReportFailure(0x7A0, time);
  }
  // Kept for Submit, which is given no time but logs one when the module fails.
  last_frame_time_ = time;
  flashing = word != 0;
  return kOk;
}

result_t qtnCFlashDetectMgr::Submit(const picture_holder_t& frame) {
  if (!IsReady()) return Result(0x7AB, Kind::kVppFailed);
  picture_holder_t& steadied = output_.colour;
  // The planes are rounded up to whole macroblocks while the visible size stays the frame's: 1080
  // rows lie in 1088.
  steadied = buffer_.MakePicture(QPK_FORMAT_I420, MacroblockAligned(frame.Size()), frame.Size());
  if (!steadied.HasPlanes()) return Result(0x7CF, Kind::kOutOfPictureMemory);

  if (!vpp_.Keep(vpp_->Process(QPK_VPP_FLASH, &frame.Descriptor(), &steadied.Descriptor()))) {
    return ReportFailure(0x7B8, last_frame_time_);
  }
  return kOk;
}

result_t qtnCFlashDetectMgr::ReportFailure(uint16_t site, int64_t time) {
  if (failures_.Spend()) LogError("[FlashDetect%d]%d,%" PRId64, site, vpp_.Status(), time);
  return Result(site, Kind::kVppFailed);
}

}  // namespace qTarnel
