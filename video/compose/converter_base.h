// The part of the video converter that holds the codec module.
#pragma once

#include "video/compose/compose_context.h"
#include "video/compose/video_convert.h"

namespace qTarnel {

class qtnCMultiChannelVideoConvert2 : public qtnIVideoConvert, no_copy {
 public:
  result_t Init() override;
  // A derived class first destroys what it has made through the module.
  void Uninit() override;
  void SetParam(int32_t id, void* value) override;
  const void* GetParam(int32_t id) const override;
  codec_status_t GetLastError() const override { return context_.last_error; }

 protected:
  compose_context_t context_;
  frame_info_t frame_info_;
};

}  // namespace qTarnel
