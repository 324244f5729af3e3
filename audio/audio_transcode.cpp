#include "audio/audio_transcode.h"

#include "audio/adts.h"
#include "pipeline/module_names.h"
#include "pipeline/pcm_format.h"

namespace qTarnel {
namespace {

class qtnCAudioTranscodePort final : public qtnCNodePortBase {
 public:
  qtnCAudioTranscodePort(qtnCAudioTranscode& node, PortDirection direction, media_type_t type,
                         Peers peers)
      : qtnCNodePortBase(node, direction, type, peers), node_(node) {}

  result_t Receive(sample_if* sample) override {
    QTN_RETURN_IF_FAILED(qtnCNodePortBase::Receive(sample));
    return node_.TranscodeSample(*sample);
  }

  // Goes on after a muxer that fails, or the next one's file would lack the frame unawares.
  result_t Deliver(sample_if* sample) override {
    if (GetConnectionCount() <= 1) return qtnCNodePortBase::Deliver(sample);
    result_t result = kOk;
    for (int32_t index = 0; index < GetConnectionCount(); ++index) {
      result = FirstFailure(result, GetConnection(index)->Receive(sample));
    }
    return result;
  }

  uint32_t OnMsg(uint32_t msg, void* /*block*/) override {
    if (GetDirection() != QTN_PORT_INPUT) return kOk;
    if (msg == QTN_MSG_END || msg == QTN_MSG_SEGMENT) return node_.FlushAndReset();
    // A failure would stop the abort on its way to the muxers.
    if (msg == QTN_MSG_ABORT) node_.FlushAndReset();
    return kOk;
  }

 private:
  qtnCAudioTranscode& node_;
};

AudioKind KindOfAudio(media_type_t type) {
  if (type.Overlaps(QTN_MEDIA_PCM)) return AudioKind::kPcm;
  return type.Overlaps(QTN_MEDIA_PASS_THROUGH_AUDIO) ? AudioKind::kPassThrough
                                                     : AudioKind::kUnsupported;
}

// Sound without side information is taken as that of a side information of zeros.
pcm_format_t SoundFormatOf(sample_if& sample) {
  return PcmFormatOf(LoadPrefix<audio_side_info_t>(sample.SideBytes()));
}

audio_input_t InputOf(const sample_if& sample) {
  if (sample.GetFlags() == kSampleSilence) return {.silence = sample.GetLength()};
  return {.data = sample.Payload()};
}

}  // namespace

qtnCAudioTranscode::qtnCAudioTranscode() : qtnCNodeBase(kAudioTranscodeModule) {}

qtnCAudioTranscode::~qtnCAudioTranscode() {
  if (Failed(Guarded([this] { return FlushAndReset(); }))) MarkRunFailed();
}

result_t qtnCAudioTranscode::SetParam(uint32_t id, void* value) {
  QTN_RETURN_IF_FAILED(qtnCNodeBase::SetParam(id, value));
  if (id == QTN_PARAM_TIMELINE && value != nullptr) timeline_ = static_cast<timeline_t*>(value);
  if (TakeInitState(id, value)) {
    using port_t = qtnCAudioTranscodePort;
    AddPort<port_t>(*this, QTN_PORT_INPUT, media_type_t{QTN_MEDIA_AUDIO}, Peers::kOne);
    output_port_ =
        &AddPort<port_t>(*this, QTN_PORT_OUTPUT, media_type_t{QTN_MEDIA_AAC}, Peers::kMany);
  }
  return kOk;
}

result_t qtnCAudioTranscode::TranscodeSample(sample_if& sample) {
  if (output_port_ == nullptr) return Result(0x8F, Kind::kBadSize);
  const audio_input_t input = InputOf(sample);
  if (input.Length() == 0) return Result(0x98, Kind::kBadSize);

  result_t result = encoding_ ? kOk : StartEncoding(sample);
  if (Succeeded(result)) {
    const audio_input_t encoder_input = InEncoderFormat(sample, input);
    // An empty input would end the encoder's stream; a sample too short for one frame of the
    // encoder's format still takes its place on the clock.
    if (encoder_input.Length() > 0) {
      result = EncodeAndDeliver(encoder_input);
    } else {
      AdvanceClock();
    }
  }
  return Logged(result, sample.GetLength(), sample.GetTimes().time1);
}

// A converter that did not open gets the input as it is, and says so.
audio_input_t qtnCAudioTranscode::InEncoderFormat(sample_if& sample, const audio_input_t& input) {
  if (!encoding_->output || KindOfAudio(sample.GetMediaType()) != AudioKind::kPcm) return input;
  const audio_input_t reshaped = Reshaped(SoundFormatOf(sample), input);
  pcm_drift_t& drift = *encoding_->drift;
  if (reshaped.silence > 0) return {.silence = drift.Silence(reshaped.silence)};
  return {.data = drift.Packet(reshaped.data)};
}

audio_input_t qtnCAudioTranscode::Reshaped(pcm_format_t format, const audio_input_t& input) {
  std::optional<pcm_reshape_t>& reshape = encoding_->reshape;
  if (format == encoding_->format) {
    reshape.reset();
    return input;
  }
  if (!reshape || reshape->From() != format) reshape.emplace(format, encoding_->format);
  if (input.silence > 0) return {.silence = reshape->ConvertSilence(input.silence)};
  return {.data = reshape->Convert(input.data)};
}

result_t qtnCAudioTranscode::FlushAndReset() {
  const bool has_encoder = encoding_ && encoding_->output;
  const result_t result = has_encoder ? Logged(EncodeAndDeliver({}), 0, 0) : kOk;
  encoding_.reset();
  failures_.Reset();
  return result;
}

result_t qtnCAudioTranscode::StartEncoding(sample_if& first) {
  encoding_t& encoding = encoding_.emplace(encoding_t{});
  encoding.format = EncoderFormatOf(SoundFormatOf(first));
  const audio_format_t input = {KindOfAudio(first.GetMediaType()),
                                {encoding.format.sample_rate, encoding.format.channels}};
  audio_format_t output = {.kind = AudioKind::kAac};
  output.rate.rate_word = sizeof(int16_t) * input.rate.channels * input.rate.sample_rate;
  QTN_RETURN_IF_FAILED(encoding.converter->Open(input, output));

  const sample_ptr_t sample = MakeSample();
  if (Failed(sample->Reserve(output.buffer_size))) return Result(0xCB, Kind::kOutOfMemory);
  sample->SetMediaType({QTN_MEDIA_AAC});
  encoding.output = sample;
  encoding.frames_to_skip = output.lead_in_frames;
  encoding.drift.emplace(encoding.format);
  return kOk;
}

result_t qtnCAudioTranscode::EncodeAndDeliver(const audio_input_t& input) {
  QTN_RETURN_IF_FAILED(encoding_->converter->Decode(input));
  AdvanceClock();
  if (!encoding_->output) return Result(Kind::kNotAvailable);

  // The input is used up even when a delivery fails: another muxer may still take its frames.
  result_t delivery = kOk;
  audio_output_t frame = {encoding_->output->GetBuffer()};
  while (true) {
    const result_t result = encoding_->converter->Encode(frame);
    if (frame.length == 0) return FirstFailure(delivery, result);
    delivery = FirstFailure(delivery, DeliverFrame(frame.length));
  }
}

void qtnCAudioTranscode::AdvanceClock() {
  if (timeline_ != nullptr) timeline_->AddOffset(kAudioPacketMs);
}

result_t qtnCAudioTranscode::DeliverFrame(uint32_t length) {
  // The files have no edit list, so the encoder's lead-in would make all sound lag the video.
  if (encoding_->frames_to_skip > 0) {
    --encoding_->frames_to_skip;
    return kOk;
  }

  sample_t& sample = *encoding_->output;
  QTN_RETURN_IF_FAILED(sample.SetLength(length));
  aac_side_info_t side = {};
  QTN_RETURN_IF_FAILED(ParseAdtsHeader(sample.Payload(), encoding_->format.sample_rate, side));
  sample.SetSideData(kSideData, BytesOf(side));
  return output_port_->Deliver(&sample);
}

// Sound is lost, so the raw files must be kept.
result_t qtnCAudioTranscode::Logged(result_t result, uint32_t length, int64_t time) {
  if (failures_.IsNewFailure(result)) LogError("[A%d]:%d,%d,%" PRId64, 225, result, length, time);
  return result;
}

}  // namespace qTarnel
