// The media sample: one frame of audio or video on its way through a pipeline.
//
// Delivering a sample lends it for the length of the call, and producers refill theirs for the
// next frame: a receiver that needs it for longer copies it. Only the reference count is shared
// between threads.
#pragma once

#include "foundation/bytes.h"
#include "foundation/memory.h"
#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "pipeline/buffer.h"
#include "pipeline/channel_key.h"
#include "pipeline/media_type.h"
#include "pipeline/refbase.h"

namespace qTarnel {

// Bits of a sample's flags. They are recorded in the raw files.
inline constexpr uint32_t kSampleSyncPoint = 0x1;      // decodes without what came before
inline constexpr uint32_t kSampleOnShow = 0x2;         // of the stream that the layout shows
inline constexpr uint32_t kSampleSeparateAudio = 0x8;  // one participant's own audio
// A whole value: the sample stands for silence of its length, without carrying the bytes.
inline constexpr uint32_t kSampleSilence = 0x10;

// A sample has one side-data buffer, and this is its index.
inline constexpr int32_t kSideData = 1;

struct sample_times_t {
  int64_t time1 = 0;   // ms
  int64_t time2 = -1;  // the producer's own: a duration, a sequence number

  friend bool operator==(const sample_times_t&, const sample_times_t&) = default;
};

// A sample's information block, and the payload of a tick.
struct sample_info_t {
  channel_key_t Key() const { return {meeting, channel}; }

  uint32_t reserved0 = 0;
  int32_t channel = QTN_NO_CHANNEL;
  int64_t time = 0;  // ticks only
  uint32_t reserved1[6] = {};
  uint32_t meeting = 0;
  uint32_t reserved2[3] = {};
};
static_assert(sizeof(sample_info_t) == 56 && offsetof(sample_info_t, meeting) == 40);

class sample_if : public refbase_t, no_copy {
 public:
  // All the room there is for a payload; empty when the sample has none.
  virtual writable_bytes_t GetBuffer() const = 0;
  // Borrows bytes, which must outlive their use here, as the whole payload.
  virtual void SetBuffer(writable_bytes_t bytes) = 0;
  virtual uint32_t GetCapacity() const = 0;
  virtual uint32_t GetLength() const = 0;
  // Only silence may be longer than the capacity.
  virtual result_t SetLength(uint32_t length) = 0;
  virtual media_type_t GetMediaType() const = 0;
  virtual void SetMediaType(media_type_t type) = 0;
  virtual sample_times_t GetTimes() const = 0;
  virtual void SetTimes(sample_times_t times) = 0;
  // Any index but kSideData has no buffer, and setting or swapping it does nothing.
  virtual buffer_t* GetSideData(int32_t index) = 0;
  virtual void SetSideData(int32_t index, bytes_t bytes) = 0;
  virtual void SwapSideData(int32_t index, buffer_t& other) = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual uint32_t GetFlags() const = 0;
  virtual void SetInfo(const sample_info_t& info) = 0;
  virtual sample_info_t GetInfo() const = 0;
  // Becomes a copy that owns its payload.
  virtual result_t CopyFrom(sample_if& other) = 0;
  // Forgets everything but the payload's buffer.
  virtual void Reset() = 0;
  // Unless the capacity is already `capacity`, gets a new buffer; its bytes are undefined.
  virtual result_t Reserve(int64_t capacity) = 0;

  // The bytes in use.
  bytes_t Payload() const { return GetBuffer().first(std::min(GetLength(), GetCapacity())); }
  writable_bytes_t SideBytes() { return GetSideData(kSideData)->Bytes(); }
};

class sample_t final : public sample_if {
 public:
  // Without a payload.
  sample_t() = default;
  // With a zeroed payload of its own. A capacity of 0 fails.
  sample_t(uint32_t capacity, result_t& result);
  // Over borrowed bytes.
  explicit sample_t(writable_bytes_t bytes) { SetBuffer(bytes); }

  writable_bytes_t GetBuffer() const override { return buffer_; }
  void SetBuffer(writable_bytes_t bytes) override;
  uint32_t GetCapacity() const override { return buffer_.size(); }
  uint32_t GetLength() const override { return length_; }
  result_t SetLength(uint32_t length) override;
  media_type_t GetMediaType() const override { return media_type_; }
  void SetMediaType(media_type_t type) override { media_type_ = type; }
  sample_times_t GetTimes() const override { return times_; }
  void SetTimes(sample_times_t times) override { times_ = times; }
  buffer_t* GetSideData(int32_t index) override;
  void SetSideData(int32_t index, bytes_t bytes) override;
  void SwapSideData(int32_t index, buffer_t& other) override;
  void SetFlags(uint32_t flags) override { flags_ = flags; }
  uint32_t GetFlags() const override { return flags_; }
  void SetInfo(const sample_info_t& info) override { info_ = info; }
  sample_info_t GetInfo() const override { return info_; }
  result_t CopyFrom(sample_if& other) override;
  void Reset() override;
  result_t Reserve(int64_t capacity) override;

 private:
  result_t Reallocate(int64_t capacity);

  aligned_block_t owned_;  // null while the payload is borrowed
  writable_bytes_t buffer_;
  uint32_t length_ = 0;
  sample_times_t times_;
  uint32_t flags_ = 0;
  sample_info_t info_;
  media_type_t media_type_;
  buffer_t side_data_;
};

using sample_ptr_t = ref_ptr_t<sample_t>;

inline sample_ptr_t MakeSample() { return sample_ptr_t(new sample_t); }

}  // namespace qTarnel
