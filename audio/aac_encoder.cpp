/*
 * Fills a fixed-size frame from the borrowed input, PCM or counted silence, and passes each full
 * frame to FDK AAC. `Open` has to succeed first, as it sizes the frame from what the library
 * reports. After each `SetInput`, call `Encode` until it answers kNeedMoreInput, because the next
 * `SetInput` replaces whatever has not been gathered. An input of length 0 switches `Encode` to
 * draining, which pads a partial frame and then fetches the encoder's delayed frames.
 */
#include "audio/aac_encoder.h"

#include <fdk-aac/aacenc_lib.h>

#include <array>
#include <utility>

#include "pipeline/pcm_format.h"

namespace qTarnel {
namespace {

constexpr UINT kAllModules = 0;
constexpr UINT kWaveChannelOrder = 1;
constexpr UINT kHighVariableBitRate = 4;
constexpr INT kEndOfStream = -1;  // in place of a sample count
constexpr uint32_t kMono = 1;
constexpr uint32_t kStereo = 2;

// After so many frames of silence no earlier sound is left in the encoder, and each further frame
// comes out the same. Repeating that frame spares encoding the hours for which people are muted.
constexpr size_t kFramesToSettle = 16;

bool IsSupported(const audio_rate_t& rate) {
  return IsAacSampleRate(rate.sample_rate) && (rate.channels == kMono || rate.channels == kStereo);
}

// One buffer, in the form that the library takes it.
class buffer_description_t {
 public:
  buffer_description_t(AACENC_BufferIdentifier id, writable_bytes_t bytes, INT element_size)
      : data_(bytes.data()), id_(id), size_(std::ssize(bytes)), element_size_(element_size) {}

  // The result points into this object, which must therefore outlive the library call. Empty bytes
  // give a count of 0 buffers, as when draining.
  AACENC_BufDesc Get() { return {size_ > 0 ? 1 : 0, &data_, &id_, &size_, &element_size_}; }

 private:
  void* data_;
  INT id_;
  INT size_;
  INT element_size_;
};

}  // namespace

void qtnCAudioConvertEnc::handle_closer_t::operator()(AACENCODER* handle) const {
  aacEncClose(&handle);
}

qtnCAudioConvertEnc::handle_t qtnCAudioConvertEnc::OpenEncoder(const audio_rate_t& rate) {
  HANDLE_AACENCODER opened = nullptr;
  if (!IsSupported(rate) || aacEncOpen(&opened, kAllModules, rate.channels) != AACENC_OK) return {};
  // Owned from here on, so that the early returns below close the encoder.
  handle_t handle(opened);

  const std::pair<AACENC_PARAM, UINT> parameters[] = {
      {AACENC_AOT, AOT_AAC_LC},
      {AACENC_SAMPLERATE, rate.sample_rate},
      {AACENC_CHANNELMODE, rate.channels == kStereo ? MODE_2 : MODE_1},
      {AACENC_CHANNELORDER, kWaveChannelOrder},
      {AACENC_BITRATEMODE, kHighVariableBitRate},
      {AACENC_TRANSMUX, TT_MP4_ADTS},
  };
  for (const auto& [parameter, value] : parameters) {
    if (aacEncoder_SetParam(opened, parameter, value) != AACENC_OK) return {};
  }
  // A call without buffers applies the parameters.
  if (aacEncEncode(opened, nullptr, nullptr, nullptr, nullptr) != AACENC_OK) return {};
  return handle;
}

result_t qtnCAudioConvertEnc::Open(const audio_rate_t& input, audio_format_t& output) {
  if (output.kind != AudioKind::kAac) return Result(Kind::kBadIndex);
  Close();
  handle_t handle = OpenEncoder(input);
  AACENC_InfoStruct info = {};
  if (handle == nullptr || aacEncInfo(handle.get(), &info) != AACENC_OK) {
    return Result(Kind::kNotAvailable);
  }

  // `frameLength` counts samples per channel: 1024 in stereo make 2 * 1024 * 2 = 4096 bytes.
  const size_t frame_bytes = sizeof(int16_t) * info.frameLength * input.channels;
  frame_memory_ = AlignedAlloc(frame_bytes);
  if (frame_memory_ == nullptr) return Result(Kind::kNoBuffer);
  frame_ = {frame_memory_.get(), frame_bytes};
  // Set only once the frame has its memory: after a failed `Open` the handle stays null, and
  // `Encode` refuses to run.
  handle_ = std::move(handle);

  output.buffer_size = info.maxOutBufBytes;
  // Frames overlap, so the last frame of the encoder's delay is needed to decode the first sound.
  output.lead_in_frames = std::max(info.nDelay / info.frameLength, 1u) - 1;
  format_ = output;
  return kOk;
}

void qtnCAudioConvertEnc::SetInput(const audio_input_t& input) {
  input_ = input;
  draining_ = input.Length() == 0;
}

result_t qtnCAudioConvertEnc::Encode(audio_output_t& output) {
  output.length = 0;
  if (handle_ == nullptr) return Result(Kind::kNotAvailable);
  if (draining_) return Drain(output);
  Gather();
  return buffered_ == frame_.size() ? EncodeFrame(output) : Result(0x12F, Kind::kNeedMoreInput);
}

void qtnCAudioConvertEnc::Gather() {
  // What does not fit stays in `input_` for the next call. With 4096-byte frames and 1920-byte
  // packets, the third packet gives 256 bytes to the first frame and keeps 1664.
  const writable_bytes_t room = frame_.subspan(buffered_);
  if (input_.data.empty()) {
    const size_t count = std::min(input_.silence, room.size());
    std::ranges::fill(room.first(count), 0);
    input_.silence -= count;
    buffered_ += count;
    silence_run_ += count;
  } else {
    const size_t count = std::min(input_.data.size(), room.size());
    std::ranges::copy(input_.data.first(count), room.begin());
    input_.data = input_.data.subspan(count);
    buffered_ += count;
    // Sound ends the run and makes the stored frame stale. In a frame that mixes both, only the
    // silence after the sound counts.
    silence_run_ = 0;
    silent_frame_.clear();
  }
}

result_t qtnCAudioConvertEnc::Drain(audio_output_t& output) {
  if (buffered_ == 0) return RunEncoder({}, output);
  std::ranges::fill(frame_.subspan(buffered_), 0);
  return EncodeFrame(output);
}

result_t qtnCAudioConvertEnc::EncodeFrame(audio_output_t& output) {
  // The frame counts as used even if encoding fails, so a failure drops it instead of repeating
  // it.
  buffered_ = 0;
  if (!silent_frame_.empty() && silent_frame_.size() <= output.buffer.size()) {
    std::ranges::copy(silent_frame_, output.buffer.begin());
    output.length = silent_frame_.size();
    return kOk;
  }

  QTN_RETURN_IF_FAILED(RunEncoder(frame_, output));
  // With 4096-byte frames this takes 65536 bytes of silence. Later silent frames then bypass the
  // library, whose state stays as this frame left it until sound returns.
  if (silence_run_ >= kFramesToSettle * frame_.size()) {
    silent_frame_.assign(output.buffer.begin(), output.buffer.begin() + output.length);
  }
  return kOk;
}

result_t qtnCAudioConvertEnc::RunEncoder(writable_bytes_t pcm, audio_output_t& output) {
  buffer_description_t source(IN_AUDIO_DATA, pcm, sizeof(int16_t));
  buffer_description_t target(OUT_BITSTREAM_DATA, output.buffer, sizeof(uint8_t));
  const AACENC_BufDesc in = source.Get();
  const AACENC_BufDesc out = target.Get();
  // The library counts samples over all channels, so 4096 bytes are 2048 samples in stereo too.
  const INT samples = pcm.size() / sizeof(int16_t);
  const AACENC_InArgs request = {.numInSamples = pcm.empty() ? kEndOfStream : samples};
  AACENC_OutArgs answer = {};

  const AACENC_ERROR error = aacEncEncode(handle_.get(), &in, &out, &request, &answer);
  // The end of the stream is no failure: it leaves a length of 0, which tells the caller to stop.
  if (error != AACENC_OK && error != AACENC_ENCODE_EOF) return Result(0x14C, Kind::kAacFailed);
  output.length = answer.numOutBytes;
  return kOk;
}

}  // namespace qTarnel
