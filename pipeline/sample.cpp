#include "pipeline/sample.h"

#include <utility>

namespace qTarnel {

sample_t::sample_t(uint32_t capacity, result_t& result) : owned_(AlignedCalloc(capacity)) {
  result = owned_ != nullptr ? kOk : Result(0x62, Kind::kOutOfMemory);
  if (owned_ == nullptr) return;
  buffer_ = {owned_.get(), capacity};
  length_ = capacity;
}

void sample_t::SetBuffer(writable_bytes_t bytes) {
  owned_.reset();
  buffer_ = bytes;
  length_ = bytes.size();
}

result_t sample_t::SetLength(uint32_t length) {
  if (flags_ != kSampleSilence && length > buffer_.size()) return Result(Kind::kBadIndex);
  length_ = length;
  return kOk;
}

buffer_t* sample_t::GetSideData(int32_t index) {
  return index == kSideData ? &side_data_ : nullptr;
}

void sample_t::SetSideData(int32_t index, bytes_t bytes) {
  if (index == kSideData) side_data_.Assign(bytes);
}

void sample_t::SwapSideData(int32_t index, buffer_t& other) {
  if (index == kSideData) side_data_.Swap(other);
}

result_t sample_t::CopyFrom(sample_if& other) {
  if (&other == this) return kOk;
  const bytes_t payload = other.Payload();
  if (payload.empty()) {
    SetBuffer({});
  } else if (owned_ == nullptr || buffer_.size() != payload.size()) {
    QTN_RETURN_IF_FAILED(Reallocate(std::ssize(payload)));
  }
  std::ranges::copy(payload, buffer_.begin());

  flags_ = other.GetFlags();
  length_ = flags_ == kSampleSilence ? other.GetLength() : payload.size();
  times_ = other.GetTimes();
  info_ = other.GetInfo();
  media_type_ = other.GetMediaType();
  side_data_.Assign(other.SideBytes());
  return kOk;
}

void sample_t::Reset() {
  length_ = 0;
  times_ = {};
  flags_ = 0;
  info_ = {};
  media_type_ = {};
  side_data_ = {};
}

result_t sample_t::Reserve(int64_t capacity) {
  if (capacity < 1) return Result(0x110, Kind::kBadArgument);
  return capacity == std::ssize(buffer_) ? kOk : Reallocate(capacity);
}

result_t sample_t::Reallocate(int64_t capacity) {
  aligned_block_t block = AlignedAlloc(capacity);
  if (block == nullptr) return Result(0x108, Kind::kOutOfMemory);
  owned_ = std::move(block);
  buffer_ = {owned_.get(), static_cast<size_t>(capacity)};
  return kOk;
}

}  // namespace qTarnel
