#pragma once

#include <wels/codec_api.h>

#include <memory>
#include <vector>

#include "host/stage/picture.h"

namespace host {

// Codes pictures as a client's own H.264 encoder would. Only the first is a key frame.
class camera_t {
 public:
  camera_t(int32_t width, int32_t height);

  std::vector<uint8_t> Encode(const picture_t& picture);

 private:
  std::unique_ptr<ISVCEncoder, void (*)(ISVCEncoder*)> encoder_{nullptr, WelsDestroySVCEncoder};
};

}  // namespace host
