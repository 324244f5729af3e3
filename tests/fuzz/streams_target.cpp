// The input is a camera's packets, each after its length in two bytes, stamped in turn as a host
// would and decoded as the converter does. What waits for display order is let go at the end.
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/media_probe.h"
#include "video/bridge/video_decoder.h"

namespace qTarnel {
namespace {

constexpr extent_t kSize = {64, 36};
constexpr int64_t kFrameMs = 40;

void RequireWhole(const overlay_slot_t& slot) {
  Require(!slot.colour.HasPlanes() || slot.colour.IsUsable(), "a picture given out is whole");
}

bool Run(bytes_t input) {
  qtnCVideoDec decoder(CodecModule());
  Require(Succeeded(decoder.Init({.size = kSize})), "a decoder opens");
  byte_reader_t packets(input);
  overlay_slot_t slot;
  bool decoded = false;
  for (int64_t time = 0; packets.Remaining() > 0; time += kFrameMs) {
    const bytes_t bytes = packets.Take(packets.ReadBigEndian<uint16_t>());
    std::vector<uint8_t> packet(bytes.begin(), bytes.end());
    decoded |= Succeeded(decoder.Decode({.data = packet, .time = time}, slot, time));
    RequireWhole(slot);
  }
  decoder.Flush();
  bool shown = false;
  Require(Succeeded(decoder.ShowDue(INT64_MAX, INT64_MIN, slot, shown)),
          "what waits can be given out");
  RequireWhole(slot);
  Require(!decoder.HoldsPictureDue(INT64_MAX), "nothing waits after the end");
  return decoded;
}

// Streams whose pictures wait for display order.
std::vector<std::string> MakeSeeds() {
  std::vector<std::string> seeds;
  for (const std::vector<std::string>& options : {kMainWithTwoBFrames, kHighWithAPyramidOfThree}) {
    std::string& seed = seeds.emplace_back();
    for (const access_unit_t& unit : MakeClip("testsrc2=r=25", kSize, 8, options).frames) {
      seed += static_cast<char>(unit.bytes.size() >> CHAR_BIT);
      seed += static_cast<char>(unit.bytes.size());
      seed += unit.bytes;
    }
  }
  return seeds;
}

}  // namespace

const fuzz_target_t kStreamsTarget = {"streams", Run, MakeSeeds};

}  // namespace qTarnel
