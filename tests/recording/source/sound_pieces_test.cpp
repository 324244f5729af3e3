// The host's packets of sound, counted and cut in the recording's packets of 10 ms.
#include "recording/source/sound_pieces.h"

#include <gmock/gmock.h>

#include <cstring>
#include <numeric>

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// At this rate 10 ms are 320 frames, or 640 bytes.
constexpr pcm_format_t kMono32k = {32000, 1};

// Frames that count up from `first`, so that each piece shows where it was taken from.
std::vector<int16_t> Counting(int64_t frames, int16_t first = 0) {
  std::vector<int16_t> pcm(frames);
  std::iota(pcm.begin(), pcm.end(), first);
  return pcm;
}

// A view of the vector's memory, not a copy, so the vector has to outlive every use of the bytes.
bytes_t BytesOfPcm(const std::vector<int16_t>& pcm) {
  return BytesAt(pcm.data(), std::ssize(pcm) * int64_t{sizeof(int16_t)});
}

std::vector<int16_t> PcmOf(const sound_piece_t& piece) {
  // The sizes of a piece are in bytes, two for each mono sample.
  std::vector<int16_t> pcm(piece.pcm.size() / sizeof(int16_t));
  std::memcpy(pcm.data(), piece.pcm.data(), pcm.size() * sizeof(int16_t));
  return pcm;
}

TEST(SoundPieces, AWholeNumberOfPacketsIsTakenGiveOrTakeADevicesDrift) {
  struct case_t {
    int64_t frames;
    uint32_t sample_rate;
    int64_t packets;
  };
  // A 32nd of the packets' length either way is drift, as 10 of 320 frames.
  for (const case_t& test : {case_t{320, 32000, 1},
                             {310, 32000, 1},
                             {330, 32000, 1},
                             {331, 32000, 0},
                             {642, 32000, 2},
                             {1280, 32000, 4},
                             {32000, 32000, 100},
                             {441, 44100, 1},
                             {110, 11025, 1},
                             {160, 32000, 0},
                             {480, 32000, 0},
                             {512, 48000, 0},
                             {0, 32000, 0}}) {
    // A length that is no whole number of packets gives 0. At 32000 Hz 330 frames are 10 over,
    // just within the allowance, and 331 are one too many. At 48000 Hz a packet is 480 frames with
    // an allowance of 15, so 512 is 32 over and gives 0 as well.
    EXPECT_EQ(PacketsIn(test.frames, test.sample_rate), test.packets)
        << test.frames << " at " << test.sample_rate;
  }
}

// Packets of an odd length add up until they fill 10 ms. Two of 160 frames make one packet of 320,
// so the counts alternate between 0 and 1. Fourteen of 512 frames hold 7168, which is 14 whole
// packets of 480, and the fifteenth brings 7680, exactly 16, so it counts 2. Even a packet of a
// single frame is expected to count as one.
TEST(SoundPieces, AreCountedAsTheyAreCut) {
  struct case_t {
    pcm_format_t format;
    int64_t packet_frames;
    std::vector<int64_t> counts;
  };
  for (const case_t& test :
       {case_t{kMono32k, 321, {1, 1, 1}}, case_t{kMono32k, 640, {2, 2}},
        case_t{kMono32k, 160, {0, 1, 0, 1}}, case_t{kMono32k, 1, {1, 1}},
        case_t{{48000, 1}, 512, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}}}) {
    SCOPED_TRACE(test.packet_frames);
    // One counter serves the whole case, because what a packet leaves over counts towards the
    // next.
    packet_count_t count;
    std::vector<int64_t> counts;
    for (size_t packet = 0; packet < test.counts.size(); ++packet) {
      counts.push_back(count.Add(test.packet_frames, test.format));
    }
    EXPECT_EQ(counts, test.counts);
  }
}

TEST(SoundPieces, APacketOfSeveralIsCutIntoThemOnTheirTimesWithItsDrift) {
  sound_pieces_t stream;
  // Two packets of 320 and a drift of 2 frames, which the two pieces share as 321 each. The times
  // still step by 10 ms.
  const std::vector<int16_t> packet = Counting(642);
  const std::vector<sound_piece_t>& pieces = stream.Cut(BytesOfPcm(packet), kMono32k, 5000);
  ASSERT_EQ(pieces.size(), 2);
  EXPECT_EQ(pieces[0].time, 5000);
  EXPECT_EQ(pieces[1].time, 5010);
  EXPECT_EQ(PcmOf(pieces[0]), Counting(321));
  EXPECT_EQ(PcmOf(pieces[1]), Counting(321, 321));
  // Its own bytes, not a copy: the writer copies them once.
  EXPECT_EQ(pieces[0].pcm.data(), BytesOfPcm(packet).data());
}

// Packets of any other length are joined and cut afresh, into pieces of exactly 10 ms.
TEST(SoundPieces, OtherPacketsAreJoinedIntoPiecesOf10Ms) {
  struct case_t {
    pcm_format_t format;
    int64_t packet_frames;
    int packets;
    std::vector<int64_t> piece_frames;
  };
  for (const case_t& test : {
           case_t{kMono32k, 160, 5, {320, 320}},
           // 10 ms at 11025 Hz are 110.25 frames.
           case_t{{11025, 1}, 55, 9, {110, 110, 110, 111}},
           case_t{{48000, 1}, 512, 15, std::vector<int64_t>(16, 480)},
       }) {
    SCOPED_TRACE(test.packet_frames);
    const int64_t rate = test.format.sample_rate;
    sound_pieces_t stream;
    std::vector<int64_t> piece_frames;
    std::vector<int64_t> times;
    std::vector<int16_t> joined;
    for (int packet = 0; packet < test.packets; ++packet) {
      // The packet's start, rounded to the nearest millisecond by adding half the rate. The second
      // packet of 55 frames at 11025 Hz starts after 4.99 ms and is stamped 1005, where plain
      // division would give 1004.
      const int64_t time = 1000 + (packet * test.packet_frames * 1000 + rate / 2) / rate;
      // The count goes on from packet to packet. The longest case ends below 7680, well inside 16
      // bits, so no value comes twice.
      const std::vector<int16_t> pcm = Counting(test.packet_frames, packet * test.packet_frames);
      for (const sound_piece_t& piece : stream.Cut(BytesOfPcm(pcm), test.format, time)) {
        piece_frames.push_back(std::ssize(piece.pcm) / 2);
        times.push_back(piece.time);
        const std::vector<int16_t> own = PcmOf(piece);
        joined.insert(joined.end(), own.begin(), own.end());
      }
    }
    // Nine packets of 55 are 495 frames. Four pieces of 10 ms take 441, the quarter frames adding
    // up to one more in the fourth, and 54 stay behind in the stream.
    EXPECT_EQ(piece_frames, test.piece_frames);
    EXPECT_EQ(times.front(), 1000);
    // Pieces follow each other by exactly 10 ms even though the packets' own stamps are rounded.
    EXPECT_EQ(times.back(), 1000 + 10 * (std::ssize(times) - 1));
    // An unbroken count shows that no frame was lost, repeated or moved at a seam.
    EXPECT_EQ(joined, Counting(std::ssize(joined)));
  }
}

TEST(SoundPieces, ARemainderThatNoSoundFollowsOnIsMadeWholeWithSilence) {
  sound_pieces_t stream;
  // 160 frames are only 5 ms, so they wait for more. They count from 1 so that none looks like the
  // silence added later.
  EXPECT_THAT(stream.Cut(BytesOfPcm(Counting(160, 1)), kMono32k, 1000), IsEmpty());
  // The device stopped for 100 ms.
  const std::vector<sound_piece_t>& pieces =
      stream.Cut(BytesOfPcm(Counting(160, 1)), kMono32k, 1105);
  // The first remainder would have gone on at 1005, but the next packet is stamped 1105. The old 5
  // ms are therefore sent out alone at their own time, and the new 5 ms wait in turn.
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_EQ(pieces[0].time, 1000);
  std::vector<int16_t> padded = Counting(160, 1);
  padded.resize(320, 0);
  EXPECT_THAT(PcmOf(pieces[0]), ElementsAreArray(padded));

  // Sound of another format cannot take it: it is too short to hear.
  EXPECT_THAT(stream.Cut(BytesOfPcm(Counting(480)), {48000, 1}, 1115),
              ElementsAre(testing::Field(&sound_piece_t::time, 1115)));
}

}  // namespace
}  // namespace qTarnel
