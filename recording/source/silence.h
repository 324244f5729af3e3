// Stands in for missing packets of sound: a sample flagged as silence, in the format of a real
// packet, which the audio transcoder encodes as that many zeros.
#pragma once

#include <string>

#include "pipeline/sample.h"

namespace qTarnel {

class silence_t : no_copy {
 public:
  bool IsReady() const { return bytes_per_packet_ > 0; }
  // Takes on the format of a packet, unless it has it already.
  result_t Adopt(sample_if& packet);
  // Takes on the format of the media file's first packet of mixed sound, if it has one.
  void AdoptFirstIn(const std::string& media_path);

  // `count` packets' worth, from this time on.
  result_t SetPackets(int64_t time, int64_t count);
  sample_t& Sample() { return sample_; }
  // One packet's worth, at this time.
  sample_t& PacketAt(int64_t time);

 private:
  sample_t sample_;
  uint32_t bytes_per_packet_ = 0;
};

bool IsMixedSound(const sample_if& sample);

}  // namespace qTarnel
