/*
 * Splits a raw file into frames, each enclosed in a begin and an end marker, and returns what lies
 * between them as records or chunks. The exported functions differ in how much they skip at the
 * start and in the reader they pass to the shared loop. That reader must consume the frame's
 * content exactly, or the end marker is looked for in the wrong place.
 */
#include "tests/support/raw_recording.h"

#include <gtest/gtest.h>

#include "foundation/bytes.h"
#include "tests/support/files.h"

namespace qTarnel {
namespace {

// `read_frame` reads what lies between the two markers.
template <typename Frame>
std::vector<Frame> ReadFrames(const std::string& path, size_t first_frame,
                              Frame (*read_frame)(byte_reader_t&)) {
  const std::string contents = ReadFile(path);
  byte_reader_t reader(TextBytes(contents));
  reader.Skip(first_frame);
  std::vector<Frame> frames;
  while (reader.Remaining() > 0) {
    const bool begins = reader.Read<uint32_t>() == 0x2C05F158;
    // The frame is kept even when a marker is wrong, so the number in the failure message counts
    // from 1 and includes the broken one.
    frames.push_back(read_frame(reader));
    if (begins && reader.Read<uint32_t>() == 0x84AD52E2) continue;
    ADD_FAILURE() << "frame " << frames.size() << " of " << path << " is broken";
    break;
  }
  return frames;
}

std::string TakePadded(byte_reader_t& reader, uint32_t length) {
  std::string bytes(AsText(reader.Take(length)));
  // Negating an unsigned length gives the bytes missing to the next multiple of 4: a length of 5
  // skips 3, a length of 8 none.
  reader.Skip(-length % 4);
  return bytes;
}

raw_record_t ReadRecord(byte_reader_t& reader) {
  // The braces matter: they guarantee that the reads run from left to right, in the order of the
  // fields.
  raw_record_t record = {reader.Read<int32_t>(), reader.Read<uint32_t>(), reader.Read<int64_t>(),
                         reader.Read<int64_t>(), reader.Read<int32_t>(),  reader.Read<uint32_t>()};
  const auto payload_length = reader.Read<uint32_t>();
  const auto side_length = reader.Read<uint32_t>();
  EXPECT_EQ(reader.Read<uint64_t>(), 0u);
  // The side data comes before the payload, although its length comes after the payload's.
  record.side = TakePadded(reader, side_length);
  record.payload = TakePadded(reader, payload_length);
  return record;
}

raw_chunk_t ReadChunk(byte_reader_t& reader) {
  constexpr size_t kPayloadLengthWord = 14;
  raw_chunk_t chunk = {reader.Read<decltype(chunk.words)>()};
  chunk.payload = AsText(reader.Take(chunk.words[kPayloadLengthWord]));
  return chunk;
}

}  // namespace

std::vector<raw_record_t> ReadRawRecords(const std::string& path) {
  constexpr size_t kHeaderBlockSize = 1024;
  return ReadFrames(path, kHeaderBlockSize, ReadRecord);
}

std::vector<raw_chunk_t> ReadRawChunks(const std::string& path) {
  return ReadFrames(path, 0, ReadChunk);
}

}  // namespace qTarnel
