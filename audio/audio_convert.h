// Turns 16-bit interleaved PCM into AAC-LC frames with ADTS headers. A converter serves one stream
// on one thread: open it, give it input and fetch that input's frames, again and again, then drain.
#pragma once

#include <memory>

#include "foundation/bytes.h"
#include "foundation/result.h"

namespace qTarnel {

enum class AudioKind : uint32_t { kPcm = 0, kAac = 1, kPassThrough = 2, kUnsupported };

struct audio_rate_t {
  uint32_t sample_rate = 0;
  uint32_t channels = 0;
  uint32_t rate_word = 0;  // input: 0; output: the PCM's bytes per second
};

struct audio_format_t {
  AudioKind kind = AudioKind::kPcm;
  audio_rate_t rate;
  // `Open` fills these in for the output.
  uint32_t buffer_size = 0;     // of the largest frame
  uint32_t lead_in_frames = 0;  // at the start, which hold nothing of the input
};

// Either PCM or silence. An input with neither ends the stream.
struct audio_input_t {
  size_t Length() const { return data.size() + silence; }

  bytes_t data;        // borrowed until `Encode` asks for more
  size_t silence = 0;  // in bytes
};

struct audio_output_t {
  writable_bytes_t buffer;
  uint32_t length = 0;  // of the frame in it; 0 for none
};

class qtnIAudioConvert {
 public:
  virtual ~qtnIAudioConvert() = default;

  virtual result_t Open(const audio_format_t& input, audio_format_t& output) = 0;
  virtual void GetFormats(audio_format_t& input, audio_format_t& output) const = 0;
  virtual result_t Decode(const audio_input_t& input) = 0;
  // Makes at most one frame, or answers kNeedMoreInput. After the end of the stream it gives the
  // frames that remain, and then a length of 0.
  virtual result_t Encode(audio_output_t& output) = 0;
  virtual void Close() = 0;
};

std::unique_ptr<qtnIAudioConvert> CreateAudioConvert();

}  // namespace qTarnel
