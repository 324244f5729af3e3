#pragma once

#include <memory>
#include <vector>

#include "audio/audio_convert.h"
#include "foundation/memory.h"

struct AACENCODER;

namespace qTarnel {

// The audio converter's output half: gathers input into whole frames and has FDK AAC encode them.
class qtnCAudioConvertEnc {
 public:
  const audio_format_t& Format() const { return format_; }

  result_t Open(const audio_rate_t& input, audio_format_t& output);
  void SetInput(const audio_input_t& input);
  result_t Encode(audio_output_t& output);
  void Close() { *this = {}; }

 private:
  struct handle_closer_t {
    void operator()(AACENCODER* handle) const;
  };
  using handle_t = std::unique_ptr<AACENCODER, handle_closer_t>;

  static handle_t OpenEncoder(const audio_rate_t& rate);
  // Moves input into the frame, as far as there is room.
  void Gather();
  result_t Drain(audio_output_t& output);
  result_t EncodeFrame(audio_output_t& output);
  // No PCM asks for what the encoder still holds.
  result_t RunEncoder(writable_bytes_t pcm, audio_output_t& output);

  handle_t handle_;
  audio_format_t format_;
  audio_input_t input_;  // what is left of it
  bool draining_ = false;

  aligned_block_t frame_memory_;
  writable_bytes_t frame_;
  size_t buffered_ = 0;

  uint64_t silence_run_ = 0;           // bytes gathered since the last PCM
  std::vector<uint8_t> silent_frame_;  // what the encoder makes of that run, once it has settled
};

}  // namespace qTarnel
