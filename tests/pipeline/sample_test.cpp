/*
 * Checks the length limits of sample_t, that CopyFrom takes the bytes, side data and metadata
 * along, and when buffer_t keeps or drops its block.
 */
#include "pipeline/sample.h"

#include <gtest/gtest.h>

namespace qTarnel {
namespace {

TEST(Sample, OnlySilenceIsLongerThanItsBuffer) {
  result_t result = kOk;
  const sample_t empty(0, result);
  EXPECT_EQ(result, 0x620076u);

  sample_t sample(20, result);
  EXPECT_EQ(sample.GetLength(), 20u);
  EXPECT_EQ(sample.SetLength(21), 164u);
  // With this flag a length of 1000 is accepted, while the payload view stays at the 20 bytes
  // there are.
  sample.SetFlags(kSampleSilence);
  EXPECT_EQ(sample.SetLength(1000), kOk);
  EXPECT_EQ(sample.Payload().size(), 20u);
  EXPECT_EQ(sample.Reserve(0), 0x11000A8u);
}

TEST(Sample, ACopyOutlivesTheBytesItWasMadeFrom) {
  uint8_t bytes[] = {'a', 'b', 'c'};
  sample_t original(bytes);
  original.SetTimes({5, 6});
  original.SetFlags(kSampleSyncPoint);
  original.SetInfo({.channel = 7, .meeting = 8});
  original.SetMediaType({QTN_MEDIA_H264});
  original.SetSideData(kSideData, TextBytes("side"));

  sample_ptr_t first = MakeSample();
  const sample_ptr_t copy = first;
  ASSERT_EQ(first->CopyFrom(original), kOk);
  first.reset();
  // Overwriting the array and resetting the original would both show in the copy if it still
  // pointed at either.
  bytes[0] = 'x';
  original.Reset();

  EXPECT_EQ(AsText(copy->Payload()), "abc");
  EXPECT_EQ(AsText(copy->SideBytes()), "side");
  EXPECT_EQ(copy->GetTimes(), (sample_times_t{5, 6}));
  EXPECT_EQ(copy->GetFlags(), kSampleSyncPoint);
  EXPECT_EQ(copy->GetInfo().Key(), (channel_key_t{8, 7}));
  EXPECT_TRUE(copy->GetMediaType().IsVideo());
  EXPECT_EQ(copy->GetSideData(2), nullptr);
  EXPECT_EQ(original.GetTimes(), (sample_times_t{0, -1}));
  EXPECT_EQ(original.GetInfo().channel, -1);
  EXPECT_TRUE(original.SideBytes().empty());
}

TEST(Buffer, ReusesItsBlockWhenTheBytesFit) {
  buffer_t buffer(16);
  // A request for 20 bytes yields 32, so capacity may exceed what was asked for. Assigning an
  // empty view lets the block go.
  buffer = buffer_t(20);
  EXPECT_EQ(buffer.Capacity(), 32u);
  const uint8_t* block = buffer.Bytes().data();
  buffer.Assign(TextBytes("abc"));
  EXPECT_EQ(buffer.Bytes().data(), block);
  EXPECT_EQ(AsText(buffer.Bytes()), "abc");
  buffer.Assign({});
  EXPECT_EQ(buffer.Capacity(), 0u);
}

}  // namespace
}  // namespace qTarnel
