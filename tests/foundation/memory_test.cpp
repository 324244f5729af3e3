/*
 * Checks the helpers that allocate, copy and parse raw bytes, above all how they behave when a
 * size doesn't fit.
 */
#include "foundation/memory.h"

#include <gtest/gtest.h>

#include "foundation/bytes.h"
#include "tarnel/samples.h"

namespace qTarnel {
namespace {

TEST(Memory, AllocatesAlignedBlocksOfSaneSizesOnly) {
  // The last size is one more than INT32_MAX.
  for (const int64_t size : {int64_t{0}, int64_t{-5}, int64_t{1} << 31}) {
    EXPECT_EQ(AlignedAlloc(size), nullptr);
    EXPECT_EQ(AlignedCalloc(size), nullptr);
  }
  const aligned_block_t block = AlignedCalloc(1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block.get()) % 16, 0u);
  // Only one byte was asked for, yet the block is usable and zeroed up to the next multiple of 16.
  EXPECT_EQ(block[15], 0);
}

TEST(Memory, BoundedOperationsLeaveAloneWhatDoesNotFit) {
  char text[8] = "1234567";
  EXPECT_EQ(BoundedCopy(text, 3, "abcd", 4), nullptr);
  // Source and destination overlap, which is refused although four bytes would fit.
  EXPECT_EQ(BoundedCopy(text, 8, text + 1, 4), nullptr);
  EXPECT_EQ(BoundedFill(text, 4, 'x', 5), FillStatus::kTooLong);
  EXPECT_EQ(SafeStrCopy(text, 3, "abc", 4), CopyStatus::kRefused);
  SafeMemcpy(text, nullptr, 4);
  // Comparing eight bytes includes the terminator, and shows that none of the calls above changed
  // the text.
  EXPECT_EQ(SafeMemcmp(text, "1234567", 8), 0);

  EXPECT_EQ(BoundedCopy(text, 2, "ab", 2), text);
  EXPECT_EQ(BoundedFill(text + 2, 2, 'x', 2), FillStatus::kDone);
  EXPECT_STREQ(text, "abxx567");
  EXPECT_EQ(SafeStrCopy(text, 4, "abc", 3), CopyStatus::kDone);
  EXPECT_STREQ(text, "abc");
  // Three characters fit but their terminator doesn't. Unlike the refusal above, where the count
  // itself exceeded the room, this one empties the text.
  EXPECT_EQ(SafeStrCopy(text, 3, "xyz", 3), CopyStatus::kRefused);
  EXPECT_STREQ(text, "");
}

TEST(Bytes, WordsBeyondShortSideInformationAreZeroAndStayUnwritten) {
  // Six bytes hold one whole word and half of the next. The half is neither read as 0x0202 nor
  // overwritten.
  uint8_t side[] = {1, 0, 0, 0, 2, 2};
  const auto info = LoadPrefix<audio_side_info_t>(side);
  EXPECT_EQ(info.sample_rate, 1u);
  EXPECT_EQ(info.participant, 0);

  StorePrefix(side, audio_side_info_t{7, 8, 9});
  EXPECT_EQ(AsText(side), std::string_view("\7\0\0\0\2\2", 6));
}

TEST(Bytes, AReaderThatRanOutStaysFailed) {
  byte_reader_t reader(TextBytes("\1\2\3\4\5"));
  EXPECT_EQ(reader.ReadBigEndian<uint16_t>(), 0x0102);
  EXPECT_TRUE(reader.Ok());
  EXPECT_EQ(reader.Read<uint32_t>(), 0u);
  // Three bytes are left, enough for this read, but the failed one before it still counts. A
  // caller can thus read a whole series and ask Ok() once.
  EXPECT_EQ(reader.Read<uint8_t>(), 0);
  EXPECT_FALSE(reader.Ok());
}

}  // namespace
}  // namespace qTarnel
