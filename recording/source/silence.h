// Stands in for missing packets of sound: a sample flagged as silence, in the format of a real
// packet, which the audio transcoder encodes as that many zeros.
#pragma once

#include <string>

#include "pipeline/pcm_format.h"
#include "pipeline/sample.h"

namespace qTarnel {

class silence_t : no_copy {
 public:
  bool IsReady() const { return format_.sample_rate > 0; }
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
  pcm_format_t format_;
  // Of a frame, in hundredths: at 11025 and 22050 Hz a packet holds no whole number of frames, and
  // the silence of many packets must still be as long as they.
  int64_t frames_carried_ = 0;
};

bool IsMixedSound(const sample_if& sample);

}  // namespace qTarnel
