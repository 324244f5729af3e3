#include "codec/stream_format.h"

#include <algorithm>
#include <climits>

namespace qpk {
namespace {

constexpr std::array<uint8_t, 3> kSignature = {'q', 'p', 'k'};
constexpr size_t kTagOffset = 1 + kSignature.size();
constexpr int64_t kRunBytes = 2;
constexpr int64_t kLongestRun = 255;

enum class Tag : uint8_t { kLayer = 'L', kPlace = 'P', kMask = 'A' };

constexpr status_t kBadUnit = {QPK_ERROR_DAMAGED, "a layer header, place or mask is damaged"};

struct unit_t {
  Tag tag;
  std::vector<uint8_t> body;  // without the closing byte
};

std::optional<unit_t> TakeOwnUnit(bytes_t& packet) {
  const bytes_t front = AfterStartCode(packet);
  if (front.size() <= kTagOffset || TypeOf(front) != NalType::kPrivate) return std::nullopt;
  if (!std::ranges::equal(front.subspan(1, kSignature.size()), kSignature)) return std::nullopt;

  const bytes_t nal = TakeNalUnit(packet);
  unit_t unit = {static_cast<Tag>(front[kTagOffset]),
                 Unescape(nal.subspan(std::min(kTagOffset + 1, nal.size())))};
  if (!unit.body.empty()) unit.body.pop_back();
  return unit;
}

qtnRect ReadRect(bit_reader_t& reader) {
  return {EvenDown(reader.Word()), EvenDown(reader.Word()), EvenDown(reader.Word()),
          EvenDown(reader.Word())};
}

status_t ReadMask(bytes_t body, image_buffer_t& mask) {
  bit_reader_t reader(body);
  const qpkSize size = {reader.Word(), reader.Word()};
  if (!reader.Ok() || !IsPictureSize(size)) return kBadUnit;
  bytes_t runs = body.subspan(reader.Position() / CHAR_BIT);
  if (std::ssize(runs) / kRunBytes * kLongestRun < int64_t{size.width} * size.height) {
    return kBadUnit;
  }

  const plane_t& plane = mask.Reshape(size, QPK_FORMAT_I400).planes[0];
  for (int32_t y = 0; y < plane.height; ++y) {
    for (int32_t x = 0; x < plane.width; runs = runs.subspan(kRunBytes)) {
      if (std::ssize(runs) < kRunBytes || runs[0] > plane.width - x) return kBadUnit;
      std::fill_n(plane.Row(y) + x, runs[0], runs[1]);
      x += runs[0];
    }
  }
  return kOk;
}

}  // namespace

status_t ReadLayerHeader(bytes_t packet, qpkLayerInfo& info) {
  info = {};
  const std::optional<unit_t> unit = TakeOwnUnit(packet);
  if (!unit || unit->tag != Tag::kLayer) return kOk;

  bit_reader_t reader(unit->body);
  const qpkLayerInfo read = {.restart = reader.Byte(),
                             .valid = 1,
                             .sequence = reader.Word(),
                             .frame_kind = reader.Byte(),
                             .layer = static_cast<int8_t>(reader.Byte()),
                             .payload = packet.data(),
                             .payload_size = static_cast<uint32_t>(packet.size()),
                             .rect = ReadRect(reader)};
  const bool known_kind = read.frame_kind == QPK_LAYERS_ONE || read.frame_kind == QPK_LAYERS_BOTH;
  if (!reader.Ok() || !known_kind) return kBadUnit;
  info = read;
  return kOk;
}

status_t annotations_t::TakeFrom(bytes_t& packet) {
  place.reset();
  has_mask = false;
  while (const std::optional<unit_t> unit = TakeOwnUnit(packet)) {
    if (unit->tag == Tag::kPlace) {
      bit_reader_t reader(unit->body);
      place = ReadRect(reader);
      if (!reader.Ok()) return kBadUnit;
    } else if (unit->tag == Tag::kMask) {
      QPK_RETURN_IF_FAILED(ReadMask(unit->body, mask));
      has_mask = true;
    }
  }
  return kOk;
}

}  // namespace qpk
