// One H.264 stream, decoded by OpenH264 with no delay: each packet gives its own picture, in
// decoding order.
#pragma once

#include <memory>

#include "codec/h264/syntax.h"
#include "codec/pixels/image.h"

class ISVCDecoder;

namespace qpk {

class stream_decoder_t {
 public:
  status_t Open();
  bool IsOpen() const { return library_ != nullptr; }

  // Takes one access unit as Annex B. The picture is a reference frame: it must not be written,
  // and lives until the next call. There is none for a packet of parameter sets alone.
  status_t Decode(bytes_t packet, std::optional<image_t>& picture);

 private:
  struct closer_t {
    void operator()(ISVCDecoder* decoder) const;
  };

  status_t DecodeOnce(bytes_t packet, std::optional<image_t>& picture);

  std::unique_ptr<ISVCDecoder, closer_t> library_;
  bool has_failed_ = false;  // since the library was made
  uint64_t packets_ = 0;     // that the library was given, by which it names their pictures
};

}  // namespace qpk
