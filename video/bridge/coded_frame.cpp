#include "video/bridge/coded_frame.h"

#include <algorithm>
#include <utility>

namespace qTarnel {
namespace {

constexpr int64_t kMaxDpbMacroblocks = 184320;  // ITU-T H.264 Annex A, level 5.1
constexpr int32_t kMaxFrameBuffers = 8;
constexpr size_t kLengthSize = 4;

bool IsNothing(const qpkEncodedFrame* coded) { return coded == nullptr || coded->size < 1; }

void StoreLength(writable_bytes_t to, uint32_t length) {
  std::ranges::reverse_copy(BytesOf(length), to.begin());
}

}  // namespace

writable_bytes_t TakeRoom(media_packet_t& frame) {
  frame.side_info = {};
  return std::exchange(frame.data, frame.data.first(0));
}

bool CopyNalUnits(const qpkEncodedFrame* coded, writable_bytes_t room, media_packet_t& frame) {
  if (IsNothing(coded)) return true;
  if (std::ssize(room) < coded->size) return false;

  // The total is only the module's word for it: each unit is checked by itself.
  size_t written = 0;
  for (const qpkNalUnit& unit : std::span(coded->nal_units, std::max(coded->nal_count, 0))) {
    const bytes_t bytes = BytesAt(unit.data, unit.size);
    const writable_bytes_t rest = room.subspan(written);
    if (rest.size() < kLengthSize + bytes.size()) return false;
    StoreLength(rest, static_cast<uint32_t>(bytes.size()));
    std::ranges::copy(bytes, rest.begin() + kLengthSize);
    written += kLengthSize + bytes.size();
  }
  frame.data = room.first(written);
  frame.side_info = BytesAt(coded->info, coded->info_length);
  return true;
}

void BorrowCodedFrame(const qpkEncodedFrame* coded, media_packet_t& frame) {
  if (IsNothing(coded)) return;
  frame.data = writable_bytes_t(coded->data, coded->size);
  frame.side_info = BytesAt(coded->info, coded->info_length);
}

int32_t GetDpbFrameCount(extent_t size) {
  if (IsEmpty(size)) return kMaxFrameBuffers;
  return static_cast<int32_t>(kMaxDpbMacroblocks / Macroblocks(size));
}

uint8_t FrameBufferCount(extent_t size) {
  return static_cast<uint8_t>(std::clamp(GetDpbFrameCount(size), 1, kMaxFrameBuffers));
}

}  // namespace qTarnel
