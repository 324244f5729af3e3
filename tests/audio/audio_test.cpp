/*
 * Checks the stages between captured PCM and encoded AAC, first singly and then joined in a
 * pipeline node. The early tests feed the encoder, the ADTS parser, the resampler and the drift
 * correction by hand and compare byte counts, sample values and result codes. The AudioTranscode
 * tests push samples and messages into a node with two sinks, then look at what the sinks
 * received, the timeline and the log. Inputs are constants or generated tones, so expected lengths
 * follow from the rates.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <numbers>

#include "audio/adts.h"
#include "audio/audio_transcode.h"
#include "audio/pcm_drift.h"
#include "audio/pcm_reshape.h"
#include "pipeline/node_graph.h"
#include "tests/support/files.h"
#include "tests/support/logged_run.h"
#include "tests/support/media_probe.h"
#include "tests/support/pcm_samples.h"
#include "tests/support/test_nodes.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

constexpr size_t kFrameBytes = 2048;  // in mono
constexpr audio_side_info_t kMono = {.sample_rate = 32000, .channels = 1};
constexpr media_type_t kAac = {QTN_MEDIA_AAC};

TEST(AudioConvert, OpensOnlyWhatItCanEncode) {
  const std::pair<audio_format_t, result_t> cases[] = {
      {{AudioKind::kPcm, {44100, 2}}, 0},           {{AudioKind::kPcm, {44000, 2}}, 100},
      {{AudioKind::kPcm, {48000, 3}}, 100},         {{AudioKind::kPcm, {48000, 1, 1}}, 0x6E00A7},
      {{AudioKind::kPassThrough, {48000, 1}}, 100}, {{AudioKind::kAac, {48000, 1}}, 0x4E00A7},
  };
  for (const auto& [input, expected] : cases) {
    audio_format_t output = {.kind = AudioKind::kAac};
    EXPECT_EQ(CreateAudioConvert()->Open(input, output), expected);
    EXPECT_EQ(output.buffer_size > 0, expected == 0);
  }
}

TEST(AudioConvert, GathersInputIntoWholeFramesAndDrainsTheRest) {
  const auto converter = CreateAudioConvert();
  audio_format_t format = {.kind = AudioKind::kAac};
  ASSERT_EQ(converter->Open({AudioKind::kPcm, {32000, 1}}, format), kOk);
  std::vector<uint8_t> buffer(format.buffer_size);
  // Passes in one input, then calls Encode until it yields nothing, since one input can complete
  // several frames. Returns the frame count and the code of that last empty call, which tells a
  // wish for more input from the end of the stream.
  const auto encode = [&](const audio_input_t& input) {
    converter->Decode(input);
    audio_output_t output = {buffer};
    for (int frames = 0;; ++frames) {
      const result_t result = converter->Encode(output);
      if (output.length == 0) return std::pair(frames, result);
    }
  };

  // Two and a half frames, so that a remainder is carried over: the first such input gives two
  // frames and keeps a half, the next gives 0.5 + 2.5 = 3. Silence, passed as a byte count, is
  // gathered in the same way.
  const std::vector<uint8_t> pcm(kFrameBytes * 5 / 2, 1);
  constexpr result_t kMore = 0x12F0002;
  EXPECT_EQ(encode({.data = bytes_t(pcm).first(kFrameBytes)}), std::pair(1, kMore));
  EXPECT_EQ(encode({.data = pcm}), std::pair(2, kMore));
  EXPECT_EQ(encode({.data = pcm}), std::pair(3, kMore));
  EXPECT_EQ(encode({.silence = kFrameBytes}), std::pair(1, kMore));
  EXPECT_EQ(encode({.silence = kFrameBytes * 3 / 2}), std::pair(1, kMore));
  // The half frame, and the two frames of the encoder's delay.
  EXPECT_EQ(encode({}), std::pair(3, kOk));
}

TEST(Adts, RefusesWhatIsNotAWholeFrame) {
  // The 13-bit frame length counts the header too: the low two bits of 0x80 add nothing, 0x01 adds
  // 8 and the top three bits of 0x3F add 1. That makes 9, seven bytes of header and two of
  // payload.
  std::vector<uint8_t> frame = {0xFF, 0xF1, 0x4C, 0x80, 0x01, 0x3F, 0xFC, 1, 2};
  aac_side_info_t side = {};
  ASSERT_EQ(ParseAdtsHeader(frame, 48000, side), kOk);
  EXPECT_THAT(BytesOf(side), ElementsAre(2, 0x40, 3, 2, 0x80, 0xBB, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0));

  EXPECT_EQ(ParseAdtsHeader(bytes_t(frame).first(8), 48000, side), 0x15000E7u);
  EXPECT_EQ(ParseAdtsHeader(bytes_t(frame).first(3), 48000, side), 0x15000E7u);
  frame[1] = 0xE1;
  EXPECT_EQ(ParseAdtsHeader(frame, 48000, side), 0x15000E7u);
}

std::vector<int16_t> Reshaped(pcm_reshape_t& reshape, const std::vector<int16_t>& pcm) {
  const bytes_t bytes = reshape.Convert(BytesAt(pcm.data(), std::ssize(pcm) * 2));
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return out;
}

TEST(PcmReshape, KeepsTheLengthOfARunAndTheShapeOfTheSound) {
  // A ramp of 3 a sample at 32000 Hz rises by 2 a sample at 48000 Hz, a frame later, and on
  // across packets.
  pcm_reshape_t up({32000, 1}, {48000, 2});
  std::vector<int16_t> ramp(320);
  std::vector<int16_t> stereo;
  for (int packet = 0; packet < 3; ++packet) {
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>((packet * 320 + i) * 3);
    const std::vector<int16_t> out = Reshaped(up, ramp);
    ASSERT_EQ(out.size(), 480u * 2);
    stereo.insert(stereo.end(), out.begin(), out.end());
  }
  for (size_t n = 0; n < stereo.size() / 2; ++n) {
    // Frames 0 and 1 would come out as -3 and -1 and are held at 0, the ramp's first value; frame
    // 10 is 2 * 10 - 3 = 17.
    ASSERT_EQ(stereo[2 * n], std::max(2 * static_cast<int>(n) - 3, 0)) << n;
    ASSERT_EQ(stereo[2 * n + 1], stereo[2 * n]) << n;
  }

  // Packets of 7 frames at 48000 Hz make 4 or 5 frames at 32000 Hz; the two channels become one.
  pcm_reshape_t down({48000, 2}, {32000, 1});
  size_t frames = 0;
  for (int packet = 0; packet < 300; ++packet) {
    const std::vector<int16_t> out =
        Reshaped(down, std::vector<int16_t>{1000, 3000, 1000, 3000, 1000, 3000, 1000, 3000, 1000,
                                            3000, 1000, 3000, 1000, 3000});
    frames += out.size();
    EXPECT_THAT(out, testing::Each(2000));
  }
  // Exactly 1400. Rounding each packet by itself would give 1200 or 1500, so the fraction has to
  // be carried from packet to packet.
  EXPECT_EQ(frames, 300u * 7 * 2 / 3);
  EXPECT_EQ(down.ConvertSilence(1920 * 10), 640u * 10);
}

// Packets of 10 ms by the host's clock, from devices that run 1 % slow, on time and 1 % fast.
TEST(PcmDrift, KeepsADriftingDevicesSoundOnItsTimesWithoutAClickOrAChangeOfPitch) {
  constexpr double kHertz = 400;
  constexpr int64_t kPackets = 6000;
  constexpr int64_t kFramesPerPacket = 320;
  // A packet holds 317, 320 or 323 frames. Uncorrected, three frames a packet would add up to
  // 18000 over the 6000 packets.
  for (const int32_t device_rate : {31700, 32000, 32300}) {
    pcm_drift_t drift({32000, 1});
    sound_t out = {32000};
    int64_t largest_slip = 0;
    bool passed_untouched = true;
    for (int64_t packet = 0; packet < kPackets; ++packet) {
      const std::vector<int16_t> pcm = MakeTone(kHertz, device_rate, packet * 10, packet * 10 + 10);
      const bytes_t input = BytesAt(pcm.data(), std::ssize(pcm) * 2);
      const bytes_t output = drift.Packet(input);
      // Compares addresses, not contents: at the exact rate each packet must come back as the very
      // same memory, and at the other two rates at least one must not.
      passed_untouched = passed_untouched && output.data() == input.data();
      const auto* samples = reinterpret_cast<const int16_t*>(output.data());
      out.samples.insert(out.samples.end(), samples, samples + output.size() / 2);
      largest_slip = std::max(largest_slip, std::abs(drift.Slip()));
    }
    EXPECT_EQ(passed_untouched, device_rate == 32000) << device_rate;
    // Within 5 ms while it is let be, and about as much more before the correction has caught up.
    EXPECT_LE(largest_slip, kFramesPerPacket) << device_rate;
    EXPECT_NEAR(std::ssize(out.samples), kPackets * kFramesPerPacket, 16) << device_rate;
    EXPECT_NEAR(out.Level(kHertz, 50'000, 60'000), kToneAmplitude, kToneAmplitude / 20)
        << device_rate;
    // A tone this loud and low moves by less than this from one sample to the next.
    int largest_step = 0;
    for (size_t i = 1; i < out.samples.size(); ++i) {
      largest_step = std::max(largest_step, std::abs(out.samples[i] - out.samples[i - 1]));
    }
    EXPECT_LE(largest_step, 2 * std::numbers::pi * kHertz / 31700 * kToneAmplitude + 2)
        << device_rate;

    // Silence takes up what is left of the slip at once.
    const int64_t slip = drift.Slip();
    // Lengths are in bytes, two a frame. With a slip of 100 frames, the second of silence asked
    // for, 64000 bytes, comes back as 63800; a negative slip lengthens it.
    EXPECT_EQ(drift.Silence(2 * kFramesPerPacket * 100), 2 * (kFramesPerPacket * 100 - slip));
    EXPECT_EQ(drift.Slip(), 0);
  }
}

class AudioTranscode : public testing::Test {
 protected:
  AudioTranscode() {
    node_.SetParam(QTN_PARAM_TIMELINE, &timeline_);
    node_.SetState(QTN_STATE_INIT);
    node_graph_t::ConnectNodes(node_, first_);
    node_graph_t::ConnectNodes(node_, second_);
  }

  result_t Push(const sample_ptr_t& sample) { return node_.GetPort(0)->Receive(sample.get()); }
  // The tone is made at 32000 Hz in one channel whatever side says, as side only labels the bytes.
  // Ten ms labelled as stereo are 320 samples, and so 160 frames.
  result_t PushTone(int64_t ms, audio_side_info_t side = kMono) {
    return Push(PcmSample(MakeTone(440, 32000, 0, ms), side));
  }
  result_t Send(uint32_t msg) { return SendDownstream(*node_.GetPort(0), msg, nullptr); }

  logged_run_t run_;
  timeline_t timeline_;
  test_sink_t first_{{kAac}};
  test_sink_t second_{{kAac}};
  // Declared last and so destroyed first, while the timeline and the sinks that it was given still
  // exist.
  qtnCAudioTranscode node_;
};

TEST_F(AudioTranscode, DrainsAtASegmentAndStartsAfreshInTheNextFormat) {
  timeline_.FixTime(1000);
  constexpr audio_side_info_t kSlow = {.sample_rate = 16000, .channels = 0};
  for (int sample = 0; sample < 15; ++sample) Push(PcmSample(MakeTone(440, 16000, 0, 10), kSlow));
  EXPECT_EQ(Send(QTN_MSG_SEGMENT), kOk);
  // Five frames of 1024 samples at 32000 Hz, 32 ms each, take the time from 1000 to 1160, though
  // only 150 ms of sound came in.
  EXPECT_EQ(timeline_.FixTime(0), 1160);
  // 150 ms make 4800 samples at 32000 Hz, which fill five frames, and one more goes before them.
  ASSERT_THAT(first_.samples, SizeIs(6));
  auto side = LoadPrefix<aac_side_info_t>(first_.samples.back()->SideBytes());
  EXPECT_THAT(side,
              testing::FieldsAre(2, 0x40, 5, 1, 32000, 7, first_.samples.back()->GetLength() - 7));

  PushTone(10, {.sample_rate = 48000, .channels = 2});
  EXPECT_EQ(Send(QTN_MSG_END), kOk);
  EXPECT_EQ(Send(QTN_MSG_END), kOk);
  ASSERT_THAT(first_.samples, SizeIs(8));
  side = LoadPrefix<aac_side_info_t>(first_.samples.back()->SideBytes());
  EXPECT_THAT(side, testing::FieldsAre(2, 0x40, 3, 2, 48000, 7, testing::_));
  EXPECT_THAT(first_.messages, IsEmpty());
  EXPECT_FALSE(run_.HasError());
}

TEST_F(AudioTranscode, ReportsAFailingMuxerAndStillServesTheOther) {
  first_.answer = Result(Kind::kIoError);
  EXPECT_EQ(PushTone(320), first_.answer);
  EXPECT_EQ(Send(QTN_MSG_END), first_.answer);
  // 320 ms make 10240 samples, which fill ten frames exactly, and one more goes before them. The
  // error of the first sink must not cut the second one off.
  EXPECT_THAT(second_.samples, SizeIs(11));
  EXPECT_THAT(ReadLogs(), HasSubstr("[A225]:121,20480,0"));

  PushTone(10);
  // The first sink still fails, yet an abort reports success where the end above passed on the
  // sink's error.
  EXPECT_EQ(Send(QTN_MSG_ABORT), kOk);
}

TEST_F(AudioTranscode, LogsSoundThatItCannotEncodeAndKeepsTheVideoGoing) {
  timeline_.FixTime(1000);
  // The code with which the converter refuses unsupported formats. Each push has to return it
  // again, not only the first.
  for (int sample = 0; sample < 3; ++sample) EXPECT_EQ(PushTone(100, {32000, 0, 3}), 100u);
  EXPECT_EQ(timeline_.FixTime(0), 1020);
  EXPECT_EQ(Send(QTN_MSG_SEGMENT), kOk);
  EXPECT_THAT(first_.samples, IsEmpty());
  EXPECT_TRUE(run_.HasError());
}

}  // namespace
}  // namespace qTarnel
