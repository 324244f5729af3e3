// The node that encodes PCM samples to AAC for the muxers, with a fresh encoder for every output
// file, in the format that the file's first sample leads to: sound that comes in another is brought
// into that one, and kept on its packets' times. It runs on its source's thread. Control messages
// end here: muxers get them another way.
#pragma once

#include <memory>

#include "audio/audio_convert.h"
#include "audio/pcm_drift.h"
#include "audio/pcm_reshape.h"
#include "foundation/log.h"
#include "pipeline/node.h"
#include "pipeline/timeline.h"

namespace qTarnel {

class qtnCAudioTranscode final : public qtnCNodeBase {
 public:
  qtnCAudioTranscode();
  ~qtnCAudioTranscode() override;

  result_t SetParam(uint32_t id, void* value) override;

  result_t TranscodeSample(sample_if& sample);
  // Delivers the sound that the encoder still holds, and ends its stream.
  result_t FlushAndReset();

 private:
  // What lasts from a file's first sample to its end.
  struct encoding_t {
    std::unique_ptr<qtnIAudioConvert> converter = CreateAudioConvert();
    sample_ptr_t output;  // refilled for every frame; null when the converter did not open
    uint32_t frames_to_skip = 0;
    pcm_format_t format;                   // the encoder's, which the file keeps to its end
    std::optional<pcm_reshape_t> reshape;  // while the input comes in another
    std::optional<pcm_drift_t> drift;      // once the encoder is open
  };

  result_t StartEncoding(sample_if& first);
  audio_input_t InEncoderFormat(sample_if& sample, const audio_input_t& input);
  audio_input_t Reshaped(pcm_format_t format, const audio_input_t& input);
  result_t EncodeAndDeliver(const audio_input_t& input);
  void AdvanceClock();
  result_t DeliverFrame(uint32_t length);
  result_t Logged(result_t result, uint32_t length, int64_t time);

  std::optional<encoding_t> encoding_;
  qtnINodePort* output_port_ = nullptr;
  timeline_t* timeline_ = nullptr;
  log_throttle_t failures_;
};

}  // namespace qTarnel
