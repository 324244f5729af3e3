// Takes raw files apart without the code under test. Anything but whole frames fails the test.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qTarnel {

struct raw_record_t {
  int32_t type = 0;
  uint32_t meeting = 0;
  int64_t time = 0;
  int64_t time2 = 0;
  int32_t channel = 0;
  uint32_t flags = 0;
  std::string side;
  std::string payload;
};

struct raw_chunk_t {
  int32_t Kind() const { return words[1]; }
  int32_t Time() const { return words[6]; }
  int32_t Code() const { return words[12] >> 16; }

  std::array<int32_t, 16> words = {};  // the header
  std::string payload;
};

std::vector<raw_record_t> ReadRawRecords(const std::string& path);
std::vector<raw_chunk_t> ReadRawChunks(const std::string& path);

}  // namespace qTarnel
