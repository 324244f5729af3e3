/*
 * Builds the extra units that go in front of an Annex B packet. The exported functions put their
 * fields into a body, high byte first, and `Unit` frames and escapes it, so that callers can nest
 * them without caring about the bytes inside.
 */
#include "tests/support/stream_extras.h"

namespace qTarnel {
namespace {

using namespace std::string_literals;

// The cast keeps the low 8 bits, which `Word` relies on: 320 becomes the bytes 1 and 64.
std::string Byte(int32_t value) { return std::string(1, static_cast<char>(value)); }
std::string Word(int32_t value) { return Byte(value >> 8) + Byte(value); }

std::string Words(const rect_t& rect) {
  return Word(rect.x) + Word(rect.y) + Word(rect.width) + Word(rect.height);
}

std::string Unit(char tag, const std::string& body) {
  // The `s` suffix is needed, as a plain literal would end at its first zero.
  std::string unit = "\0\0\0\1\x1Eqpk"s + tag;
  // The closing 0x80 keeps the unit from ending in a zero byte.
  for (const char byte : body + '\x80') {
    // Two zeros followed by a byte up to 3 could pass for a start code, so 0, 0, 1 is written as
    // 0, 0, 3, 1.
    if (unit.ends_with("\0\0"s) && static_cast<uint8_t>(byte) <= 3) unit += '\3';
    unit += byte;
  }
  return unit;
}

}  // namespace

std::string WithLayerHeader(const layer_header_t& header, const std::string& packet) {
  return Unit('L', Byte(header.restart ? 1 : 0) + Word(header.sequence) + Byte(header.kind) +
                       Byte(header.layer) + Words(header.rect)) +
         packet;
}

std::string WithPlace(const rect_t& place, const std::string& packet) {
  return Unit('P', Words(place)) + packet;
}

std::string WithMask(extent_t size, const std::function<uint8_t(point_t)>& alpha,
                     const std::string& packet) {
  std::string body = Word(size.width) + Word(size.height);
  for (int32_t y = 0; y < size.height; ++y) {
    // Each row is coded as pairs of run and value, and a run ends with its row. A run has to fit
    // in a byte: 300 equal pixels become runs of 255 and 45.
    for (int32_t x = 0, run = 0; x < size.width; x += run) {
      const uint8_t value = alpha({x, y});
      run = 1;
      while (run < UINT8_MAX && x + run < size.width && alpha({x + run, y}) == value) ++run;
      body += Byte(run) + Byte(value);
    }
  }
  return Unit('A', body) + packet;
}

}  // namespace qTarnel
