/*
 * Puts a format check and the AAC encoder behind one interface. `Open` passes the rate from the
 * first to the second, `Decode` lends the encoder its input, and `Encode` does the work and
 * reports its failures.
 */
#include "audio/audio_convert.h"

#include "audio/aac_encoder.h"

namespace qTarnel {
namespace {

// The input half. PCM needs no decoding, so it only checks the format and hands the input on.
class qtnCAudioConvertDec {
 public:
  const audio_format_t& Format() const { return format_; }

  result_t Open(const audio_format_t& input, audio_rate_t& middle) {
    if (input.kind == AudioKind::kPcm) {
      // `middle` arrives with a `rate_word` of 0, so PCM that carries another value is refused.
      if (input.rate.rate_word != middle.rate_word) return Result(0x6E, Kind::kWrongType);
      middle = input.rate;
    } else if (input.kind != AudioKind::kPassThrough) {
      return Result(0x4E, Kind::kWrongType);
    }
    // Pass-through gets here with `middle` still at 0 channels, which the encoder's `Open` then
    // refuses.
    format_ = input;
    return kOk;
  }

  void Decode(const audio_input_t& input, qtnCAudioConvertEnc& encoder) const {
    if (format_.kind == AudioKind::kPcm) encoder.SetInput(input);
  }

 private:
  audio_format_t format_;
};

class qtnCAudioConvert final : public qtnIAudioConvert {
 public:
  result_t Open(const audio_format_t& input, audio_format_t& output) override {
    audio_rate_t middle;
    QTN_RETURN_IF_FAILED(decoder_.Open(input, middle));
    return encoder_.Open(middle, output);
  }

  void GetFormats(audio_format_t& input, audio_format_t& output) const override {
    input = decoder_.Format();
    output = encoder_.Format();
  }

  result_t Decode(const audio_input_t& input) override {
    decoder_.Decode(input, encoder_);
    return kOk;
  }

  result_t Encode(audio_output_t& output) override { return encoder_.Encode(output); }
  // The input format survives this, while the output format goes back to its defaults.
  void Close() override { encoder_.Close(); }

 private:
  qtnCAudioConvertDec decoder_;
  qtnCAudioConvertEnc encoder_;
};

}  // namespace

std::unique_ptr<qtnIAudioConvert> CreateAudioConvert() {
  return std::make_unique<qtnCAudioConvert>();
}

}  // namespace qTarnel
