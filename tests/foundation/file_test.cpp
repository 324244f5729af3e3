/*
 * Reads and writes small files in a temporary folder and compares the result codes. Buffered
 * writes postpone a failure, so the tests follow lost bytes to whichever call has to pass them on:
 * Write, Flush, SeekTo or Close. A size limit plays the full disk for as long as its object lives.
 */
#include "foundation/file.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/files.h"
#include "tests/support/full_disk.h"

namespace qTarnel {
namespace {

TEST(File, ReportsAShortReadAsTheEndOfTheData) {
  const temp_folder_t folder;
  WriteFile(folder / "a", std::string(60, 'x'));
  std::array<uint8_t, 100> buffer;

  io64_read_t file(folder / "a");
  EXPECT_EQ(file.Read({}), 0xB100A8u);
  // Only 60 of the 100 bytes exist, so the short read gives an error code and sets IsEof, until a
  // seek clears it.
  EXPECT_EQ(file.Read(buffer), 0xBF0095u);
  EXPECT_TRUE(file.IsEof());
  EXPECT_TRUE(file.SeekTo(0));
  EXPECT_FALSE(file.IsEof());
  EXPECT_EQ(file.Size(), 60);
  EXPECT_EQ(io_read_t(folder / "a").Read(buffer), 0x1590095u);
  EXPECT_EQ(io64_read_t(folder.Path()).Read(buffer), 0xB90079u);
}

TEST(File, RefusesEverythingWhenItDidNotOpen) {
  std::array<uint8_t, 1> byte{};
  io64_read_t reader("/no/such/file");
  EXPECT_EQ(reader.Read(byte), 0xAE0097u);
  EXPECT_EQ(reader.Size(), 0);
  EXPECT_EQ(reader.Tell(), -1);
  // Append mode cannot create the file here, as its folder is missing too.
  EXPECT_EQ(io_write_t("/no/such/file", WriteMode::kAppend).Write(byte, Flushing::kNow),
            0x18A0097u);
}

TEST(File, AppendsAtTheEndAndStillSeeks) {
  const temp_folder_t folder;
  EXPECT_EQ(io64_write_t(folder / "a", WriteMode::kAppend).Write(TextBytes("0123"), Flushing::kNow),
            kOk);

  io64_write_t file(folder / "a", WriteMode::kAppend);
  EXPECT_EQ(file.Write(TextBytes("45"), Flushing::kLater), kOk);
  EXPECT_TRUE(file.SeekTo(0));
  // Appending only sets the starting position: after the seek, x replaces the 0, where a write
  // forced to the end would give 012345x.
  EXPECT_EQ(file.Write(TextBytes("x"), Flushing::kLater), kOk);
  EXPECT_EQ(file.Close(), kOk);
  EXPECT_EQ(ReadFile(folder / "a"), "x12345");
}

TEST(File, ReportsEveryWayOfLosingBytesToAFullDisk) {
  const temp_folder_t folder;
  const bytes_t too_much = TextBytes("0123456789");
  const file_size_limit_t limit(4);

  io_write_t small(folder / "a", WriteMode::kReplace);
  EXPECT_EQ(small.Write(too_much, Flushing::kNow), 0x1920079u);
  // 65536 bytes do not all wait in the buffer, so Write itself fails even with kLater; the ten
  // bytes below fail only at Flush or SeekTo.
  const std::string more_than_a_buffer(1 << 16, 'x');
  EXPECT_EQ(io64_write_t(folder / "d", WriteMode::kReplace)
                .Write(TextBytes(more_than_a_buffer), Flushing::kLater),
            0xEA0079u);

  io64_write_t flushed(folder / "b", WriteMode::kReplace);
  EXPECT_EQ(flushed.Write(too_much, Flushing::kLater), kOk);
  EXPECT_EQ(KindOf(flushed.Flush()), Kind::kIoError);

  io64_write_t sought(folder / "c", WriteMode::kReplace);
  EXPECT_EQ(sought.Write(too_much, Flushing::kLater), kOk);
  EXPECT_FALSE(sought.SeekTo(0));
  EXPECT_EQ(KindOf(sought.Close()), Kind::kIoError);
}

TEST(File, TakesBackAWriteThatFailedHalfWay) {
  const temp_folder_t folder;
  io64_write_t file(folder / "a", WriteMode::kAppend);
  EXPECT_EQ(file.Write(TextBytes("ab"), Flushing::kNow), kOk);
  {
    const file_size_limit_t limit(4);
    EXPECT_EQ(file.Write(TextBytes("0123456789"), Flushing::kNow), 0xFC0079u);
    // Part of the ten bytes may be in the file. Cutting it back to 2 must also let the next write
    // start there, or c would not follow ab.
    EXPECT_EQ(file.Truncate(2), kOk);
  }
  EXPECT_EQ(file.Write(TextBytes("c"), Flushing::kNow), kOk);
  EXPECT_EQ(file.Close(), kOk);
  EXPECT_EQ(ReadFile(folder / "a"), "abc");
}

}  // namespace
}  // namespace qTarnel
